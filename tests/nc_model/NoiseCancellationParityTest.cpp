#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/TextConversion.h"
#include "frame_processors/deepfilternet/DfProcessor.h"
#include "tests/support/RawFloats.h"

namespace {

using MURMO::Audio::NoiseCancellation::Configuration;
using MURMO::Audio::NoiseCancellation::DfProcessor;
using MURMO::Audio::NoiseCancellation::PerFrameConfiguration;
using MURMO::Audio::StreamDescriptor;

constexpr int kRate = 32000;
constexpr int kFrameMs = 10;

std::vector<float> readFloats(const std::string& name) {
    return MURMO::TEST::readRawFloats(std::string(MURMO_NC_PARITY_DIR) + "/" + name);
}

// The engine's DeepFilterNet pipeline with the shipped noise-cancellation
// container gives what the training code's streaming pipeline gives with the
// same graph (training/nc_model/stream.py evaluating it in numpy, fixture made
// by the build from the committed graph): same 32 kHz stream, 10 ms frames,
// level 100, delay included. The graph's int8 products quantise their input
// per run; where the runtime's float arithmetic before them rounds an element
// to the other side of a quantisation step, one step moves, and the recurrent
// states carry it on. Measured with six trained weight sets: -76 to -85 dB
// and at most 3.4 in 16-bit scale (the float graph: -124 dB); the int8 graph
// differs from the float one by -46 dB (78 in 16-bit scale), which these bounds
// still catch.
TEST(NoiseCancellationParity, DfProcessorMatchesThePythonPipeline) {
    Configuration configuration;
    configuration.outputSampleRate = kRate;
    configuration.modelPath = MURMO::COMMON::utf8ToWide(MURMO_NC_CONTAINER);
    DfProcessor processor(StreamDescriptor{kFrameMs, kRate}, configuration);

    const auto input = readFloats("noisy_32k.f32");
    const auto expected = readFloats("cleaned_32k.f32");
    ASSERT_EQ(input.size(), 48000U);
    ASSERT_EQ(expected.size(), input.size());
    const std::size_t frameLength = kRate * kFrameMs / 1000;
    PerFrameConfiguration config;
    config.noiseSuppressionLevel = 100.0f;
    std::vector<float> output;
    std::vector<float> cleaned;
    for (std::size_t start = 0; start + frameLength <= input.size(); start += frameLength) {
        const std::vector<float> frame(input.begin() + static_cast<std::ptrdiff_t>(start),
                                       input.begin() + static_cast<std::ptrdiff_t>(start + frameLength));
        processor.process(frame, config, cleaned);
        output.insert(output.end(), cleaned.begin(), cleaned.end());
    }
    ASSERT_EQ(output.size(), expected.size());

    double error = 0.0;
    double energy = 0.0;
    double worst = 0.0;
    for (std::size_t n = 0; n < output.size(); ++n) {
        const double difference = static_cast<double>(output[n]) - expected[n];
        error += difference * difference;
        energy += static_cast<double>(expected[n]) * expected[n];
        worst = std::max(worst, std::abs(difference));
    }
    ASSERT_GT(energy, 0.0);
    const double relativeDb = 10.0 * std::log10(std::max(error, 1e-30) / energy);
    std::printf("relative error %.1f dB, largest difference %.4f (16-bit scale)\n", relativeDb, worst);
    EXPECT_LT(relativeDb, -65.0);
    EXPECT_LT(worst, 16.0);  // in 16-bit scale
}

}  // namespace
