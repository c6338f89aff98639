/*
 * Shared fixtures for the classic frame-processor tests. They provide constants for a 32000 Hz,
 * 150-band setup, a main-level NcFpConfig, a detector config with ramped normalisation weights, a
 * FrameSizes builder and RecordingNetwork, a mock IExecutableNetwork. RecordingNetwork owns one
 * float buffer per input and output record and points each record's data at it. It rebinds the
 * buffers when an input is reshaped. On infer it copies the first input into recorded and writes
 * respond's answer into the first output.
 */
#pragma once

#include "frame_processors/FrameSize.h"
#include "frame_processors/classic/NcFpConfig.h"
#include "include/FrameSizes.h"
#include "inference-engine/IExecutableNetwork.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace MURMO::TEST::Classic {

using Audio::NoiseCancellation::FrameSizes;
using Audio::NoiseCancellation::NcDetectorConfig;
using Audio::NoiseCancellation::NcFpConfig;

constexpr std::size_t kRate = 32000;
constexpr std::size_t kBands = 150;
// Four frames of kBands values each (4 × 150 = 600), matching frameCount 4 in shippedConfig.
constexpr std::size_t kFeatures = 600;

// ramp(3, 1.0f, 0.5f) gives {1.0, 1.5, 2.0}.
inline std::vector<float> ramp(std::size_t n, float start, float delta) {
    std::vector<float> values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = start + delta * static_cast<float>(i);
    return values;
}

// The shipped main-level settings, with made-up normalisation weights.
inline NcFpConfig shippedConfig() {
    NcFpConfig config;
    config.backgroundSpeakerFix = {10.0f, 5.0f, 40.0f, 2, 2.0f, true};
    config.energyThresholdCut = {0.0f, false};
    config.rescaleRange = {1, 481, 481, 100.0f, 2000.0f, true};
    // Means fall from 15.0 by 0.04 per band and standard deviations from 4.4 by 0.012, so the last
    // sd is 4.4 − 149 × 0.012 = 2.612 and every divisor stays positive.
    config.normalizationParams = {ramp(kBands, 15.0f, -0.04f), ramp(kBands, 4.4f, -0.012f)};
    // The mask freezes below 700 and thaws above 710 mean-square energy; the gap between the two
    // gives the hysteresis checked in QuietFramesFreezeTheMaskWithHysteresis.
    config.freeze.freezeLowEnThr = 700.0f;
    config.freeze.freezeHighEnThr = 710.0f;
    config.freeze.halfLifeInSec = -1.0f;
    config.workingSampleRate = 32000;
    config.workingFrameDuration = 30;
    // The step is half of the 960-sample working frame (30 ms at 32000 Hz), so consecutive
    // analysis frames overlap by half.
    config.step = 480;
    config.compressRate = 3;
    config.lpsEps = 1000.0f;
    config.frameCount = 4;
    config.smoothCoef = 1.0f;
    config.rmThreshold = 0.5f;
    return config;
}

// A detector at 32000 Hz with 30 ms frames, 480-sample hops and 90 bands.
inline NcDetectorConfig detectorConfig() {
    NcDetectorConfig detector;
    detector.rescaleRange = {1, 481, 481, 100.0f, 2000.0f, true};
    // There are 90 means and sds for the detector's 90 bands; the last sd is 5.0 − 89 × 0.02 =
    // 3.22.
    detector.normalizationParams = {ramp(90, 14.5f, -0.05f), ramp(90, 5.0f, -0.02f)};
    detector.workingSampleRate = 32000;
    detector.workingFrameDuration = 30;
    detector.step = 480;
    detector.compressRate = 4;
    detector.lpsEps = 1000.0f;
    detector.frameCount = 1;
    detector.rmPower = 3.0f;
    return detector;
}

// The processor's frame sizes for a 32000 Hz stream with the 30 ms working frame.
inline FrameSizes frameSizesFor(std::size_t streamMs) {
    using Audio::NoiseCancellation::calcFrameSize;
    FrameSizes sizes;
    sizes.inputSampleRate = kRate;
    // For a 10 ms stream this is the 320-sample frame that the tests feed per call.
    sizes.inputFrameSamples = calcFrameSize(streamMs, kRate);
    sizes.inputFrameDurationMs = streamMs;
    sizes.workingSampleRate = kRate;
    sizes.workingFrameSamples = calcFrameSize(30, kRate);
    sizes.workingFrameDurationMs = 30;
    sizes.outputSampleRate = kRate;
    // All three rates are kRate, so there is no resampling and each output frame is as long as the
    // input frame.
    sizes.outputFrameSamples = sizes.inputFrameSamples;
    sizes.outputFrameDurationMs = streamMs;
    sizes.workingSamplesPerInputFrame = sizes.inputFrameSamples;
    // The transparency tests compare the output with the input shifted by exactly this many
    // samples.
    sizes.startDelaySamples = Audio::NoiseCancellation::calcOutputDelay(streamMs, 30, kRate);
    return sizes;
}

// A network that records every input it is run on and answers with what
// respond makes of it. Inputs with an open dimension take the shape they are
// reshaped to.
class RecordingNetwork : public INFER::IExecutableNetwork {
public:
    using Respond = std::function<std::vector<float>(const std::vector<float>& input, std::size_t run)>;

    RecordingNetwork(std::vector<INFER::TensorInfo> inputRecords, std::vector<INFER::TensorInfo> outputRecords,
                     Respond respond)
        : inputRecords(std::move(inputRecords)), outputRecords(std::move(outputRecords)), respond(std::move(respond)) {
        // Binding in the constructor gives every record a zero-filled buffer before the cleaner
        // inspects the network.
        bind();
    }

    // One float input "Input" {1, inputs}, one float output "Output" {1, outputs}.
    static std::shared_ptr<RecordingNetwork> simple(std::int64_t inputs, std::int64_t outputs, Respond respond) {
        return std::make_shared<RecordingNetwork>(std::vector<INFER::TensorInfo>{record("Input", {1, inputs})},
                                                  std::vector<INFER::TensorInfo>{record("Output", {1, outputs})},
                                                  std::move(respond));
    }

    // Answers every run with the same values.
    static Respond constant(std::vector<float> values) {
        // The lambda holds its own copy of values, so the answer does not depend on the caller's
        // vector.
        return [values](const std::vector<float>&, std::size_t) { return values; };
    }

    static INFER::TensorInfo record(const std::string& name, std::vector<std::int64_t> shape,
                                    INFER::TensorElementType type = INFER::TensorElementType::FLOAT32) {
        INFER::TensorInfo info;
        info.name = name;
        info.shape = std::move(shape);
        info.elementType = type;
        return info;
    }

    const std::vector<INFER::TensorInfo>& inputs() override { return inputRecords; }
    const std::vector<INFER::TensorInfo>& outputs() override { return outputRecords; }

    // Only a record reached through inputs() matches by address. bind then reassigns and zeroes
    // every buffer, outputs included, so data pointers taken earlier may no longer be valid.
    void reshapeTensor(const INFER::TensorInfo& tensor, const std::vector<std::int64_t>& shape) override {
        for (auto& record : inputRecords) {
            if (&record == &tensor) record.shape = shape;
        }
        bind();
    }

    void infer() override {
        // Only the first input is read, and its length is its buffer's size, so an open input that
        // was never reshaped records an empty vector.
        const float* input = static_cast<const float*>(inputRecords[0].data);
        recorded.emplace_back(input, input + buffers[0].size());
        // The run index passed to respond is zero-based and counts every infer call.
        const std::vector<float> answer = respond(recorded.back(), recorded.size() - 1);
        std::vector<float>& output = buffers[inputRecords.size()];
        // Extra answer values are dropped; if the answer is short, the rest of the output keeps
        // its earlier contents.
        std::copy_n(answer.begin(), std::min(answer.size(), output.size()), output.begin());
    }

    void reset() override {}

    // One entry per infer call, in call order, each a copy of the first input's values.
    std::vector<std::vector<float>> recorded;

private:
    static std::size_t count(const INFER::TensorInfo& info) {
        std::size_t n = 1;
        // Any non-positive dimension makes the count zero, so an open {1, -1} shape gets an empty
        // buffer and a null data pointer until it is reshaped.
        for (const std::int64_t d : info.shape) n *= d > 0 ? static_cast<std::size_t>(d) : 0;
        return n;
    }

    void bind() {
        // Buffers are laid out with the inputs first and then the outputs, which is why infer
        // finds the first output at index inputRecords.size().
        buffers.resize(inputRecords.size() + outputRecords.size());
        std::size_t i = 0;
        for (auto* records : {&inputRecords, &outputRecords}) {
            for (auto& record : *records) {
                buffers[i].assign(count(record), 0.0f);
                record.data = buffers[i].empty() ? nullptr : buffers[i].data();
                ++i;
            }
        }
    }

    std::vector<INFER::TensorInfo> inputRecords;
    std::vector<INFER::TensorInfo> outputRecords;
    Respond respond;
    std::vector<std::vector<float>> buffers;
};

}  // namespace MURMO::TEST::Classic
