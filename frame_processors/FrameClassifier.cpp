/*
 * Turns a stream of audio frames into one score from a neural network. process appends each frame
 * to a sample buffer and, while two steps of samples are buffered, classifies the oldest N:
 * window, DFT, optional rescale, band filtering, compression, log, then calcMinusMuDivSd over a
 * rolling feature history, before the network runs. The caller's frame vector serves as scratch
 * and is overwritten. The last score is kept and returned until a new one is made. The constructor
 * checks every size the buffers and compression depend on before any is allocated.
 */
#include "frame_processors/FrameClassifier.h"

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "dsp/WindowFunctions.h"
#include "frame_processors/SpectralFeatures.h"
#include "inference-engine/factory/InferenceEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace MURMO::Audio {

using NoiseCancellation::FrameSizes;

namespace {

constexpr std::size_t kMaxFrameSamples = std::size_t{1} << 16;
constexpr std::int32_t kMaxStep = 1 << 16;
constexpr std::int32_t kMaxCompressRate = 16;
constexpr std::int32_t kMaxFrameCount = 1024;
// Any other windowFuncName value selects the Hanning window.
constexpr std::int32_t kWindowVorbis = 3;

[[noreturn]] void refuse(const std::string& reason) {
    throw COMMON::ZvoInvalidParameterException("FrameClassifier: " + reason);
}

// Checks every size the classifier relies on; returns the analysis frame length N.
std::size_t checkedFrameSamples(const FrameSizes& sizes, const FrameClassifierConfig& config) {
    const std::size_t n = sizes.workingFrameSamples;
    if (config.step <= 0 || config.step > kMaxStep) refuse("invalid step");
    const auto step = static_cast<std::size_t>(config.step);
    if (n == 0 || n > kMaxFrameSamples) refuse("invalid analysis frame length");
    // classify reads N samples only when at least 2 * step are buffered, so N up to 2 * step stays
    // in bounds.
    if (n > 2 * step) refuse("analysis frame is longer than two steps");
    // After process at most 2 * step - 1 samples remain, so a frame of up to 8 * step still fits
    // the 10 * step buffer.
    if (sizes.workingSamplesPerInputFrame > 8 * step) refuse("stream frame does not fit the sample buffer");
    if (config.compressRate < 0 || config.compressRate > kMaxCompressRate) refuse("invalid compressRate");
    // A real DFT of length N gives N / 2 + 1 bins: N = 512 allows an end of up to 257.
    if (config.filterRangeStart >= config.filterRangeEnd || config.filterRangeEnd > n / 2 + 1) {
        refuse("invalid filter range");
    }
    const std::uint64_t bins = config.filterRangeEnd - config.filterRangeStart;
    // The range must split into groups of 2^(compressRate + 1): compressRate 2 needs a multiple of
    // 8.
    if (bins % (std::uint64_t{2} << config.compressRate) != 0) refuse("filter range does not fit compressRate");
    if (config.frameCount <= 0 || config.frameCount > kMaxFrameCount) refuse("invalid frameCount");
    // Same formula as bandCount: 256 bins at compressRate 2 give 4 * 256 / 8 = 128 features.
    const std::uint64_t features =
        (static_cast<std::uint64_t>(config.compressRate) + 2) * bins / (std::uint64_t{2} << config.compressRate);
    const std::uint64_t inputs = features * static_cast<std::uint64_t>(config.frameCount);
    // The weights must tile the frameCount feature frames evenly.
    if (config.weightMu.empty() || config.weightMu.size() != config.weightSd.size() ||
        inputs % config.weightMu.size() != 0) {
        refuse("normalization weights do not match the features");
    }
    return n;
}

std::size_t bandCount(const FrameClassifierConfig& config) {
    const std::uint64_t bins = config.filterRangeEnd - config.filterRangeStart;
    return (static_cast<std::size_t>(config.compressRate) + 2) * bins / (std::size_t{2} << config.compressRate);
}

std::vector<float> makeClassifierWindow(std::size_t n, std::int32_t windowFuncName) {
    std::vector<float> window(n, 0.0f);
    if (windowFuncName == kWindowVorbis) {
        DSP::generateVorbisWindowVector(n, window.data(), window.size());
    } else {
        DSP::generateHanningWindowVector(n, window.data(), window.size());
    }
    return window;
}

}  // namespace

FrameClassifier::FrameClassifier(const FrameSizes& frameSizes, const FrameClassifierConfig& config,
                                 const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& inferenceConfig)
    : FrameClassifier(frameSizes, config, INFER::InferenceEngine::getInstance().loadNetwork(inferenceConfig)) {}

FrameClassifier::FrameClassifier(const FrameSizes& frameSizes, const FrameClassifierConfig& config,
                                 std::shared_ptr<INFER::IExecutableNetwork> network)
    : blas(BLAS::MurmoBlas::create()),
      config(config),
      N(checkedFrameSamples(frameSizes, config)),
      featureCount(bandCount(config)),
      sampleBuffer(10 * static_cast<std::size_t>(config.step)),
      window(makeClassifierWindow(N, config.windowFuncName)),
      dft(N, 1),
      loudness(frameSizes.workingSampleRate * 3 / static_cast<std::size_t>(config.step), config.en,
               static_cast<double>(config.ampl) * config.ampl, 0.0f, 0.0f),
      spectrum(N / 2 + 1),
      featureHistory(5 * (static_cast<std::size_t>(config.frameCount) + 1) * featureCount),
      network(std::move(network)) {
    // Checked here rather than at inference, so an unusable network is refused at construction.
    if (!this->network || this->network->inputs().empty() || this->network->outputs().empty()) {
        refuse("network needs an input and an output");
    }
    if (this->network->inputs()[0].elementType != INFER::TensorElementType::FLOAT32 ||
        this->network->outputs()[0].elementType != INFER::TensorElementType::FLOAT32) {
        refuse("network input and output must be float");
    }
    // One step of leading zeros: the first window starts a step before the stream, and the first
    // score comes once one more step has arrived.
    sampleBuffer.appendZeros(static_cast<std::size_t>(config.step));
    // Primed with frameCount zero feature frames, so each classification's consume-then-append
    // keeps exactly frameCount frames.
    featureHistory.appendZeros(featureCount * static_cast<std::size_t>(config.frameCount));
}

bool FrameClassifier::exceedsSkipThreshold(const std::vector<float>& frame) const {
    if (!config.skipFrame) return false;
    float peak = 0.0f;
    for (const float x : frame) peak = std::max(peak, std::fabs(x));
    return peak > config.skipFrameThreshold;
}

std::optional<float> FrameClassifier::process(std::vector<float>& frame) {
    // The flag reflects the newest frame's peak and applies to every classification this call
    // runs.
    skip = exceedsSkipThreshold(frame);
    sampleBuffer.append(frame);
    const auto step = static_cast<std::size_t>(config.step);
    // One call may run none or several classifications: with step 160 and a 480-sample frame the
    // buffer goes 640, 480, 320 with a score each, leaving 160.
    while (sampleBuffer.size() >= 2 * step) {
        const std::optional<float> result = classify(sampleBuffer.readData(), frame);
        // A missing result returns at once and leaves these samples unconsumed.
        if (!result) return std::nullopt;
        lastResult = result;
        sampleBuffer.consume(step);
    }
    // Without a new classification, the previous score, or none before the first, is returned.
    return lastResult;
}

std::optional<float> FrameClassifier::classify(const float* samples, std::vector<float>& scratch) {
    computeFeatures(samples, scratch);
    return infer(scratch);
}

void FrameClassifier::computeFeatures(const float* samples, std::vector<float>& scratch) {
    // From here on, the caller's frame holds working data rather than its audio.
    scratch.assign(samples, samples + N);
    blas->vectorMultVector(scratch, window, scratch);
    dft.computeForward(scratch, spectrum);

    float gain = 1.0f;
    if (config.rescale) {
        // Energy of the unwindowed samples sets a gain bringing their RMS to ampl; near-silent
        // input, at or below 1e-6, keeps gain 1.
        const float energy = loudness.averageEnergy(std::span<const float>(samples, N));
        if (energy > 1e-6f) gain = config.ampl / std::sqrt(energy);
    }
    NoiseCancellation::calcRescaleAbsAndFiltr(spectrum, scratch, gain, config.filterRangeStart, config.filterRangeEnd);
    NoiseCancellation::vectorSizeReducer(scratch, static_cast<std::size_t>(config.compressRate));
    NoiseCancellation::calcLog(scratch, config.lpsEps);

    // Dropping the oldest frame before appending keeps the history ordered oldest to newest.
    featureHistory.consume(featureCount);
    featureHistory.append(scratch);
    NoiseCancellation::calcMinusMuDivSd(scratch, featureHistory, config.weightMu, config.weightSd);
}

std::optional<float> FrameClassifier::infer(std::vector<float>& scratch) {
    // A frame above the skip threshold bypasses the network and scores 0.
    if (skip) {
        scratch.assign(config.weightMu.size(), 1.0f);
        return 0.0f;
    }
    // The input's dimension 1 is set to the feature count before each reshape.
    inputShape[1] = static_cast<std::int64_t>(scratch.size());
    network->reshapeTensor(network->inputs()[0], inputShape);
    const INFER::TensorInfo& input = network->inputs()[0];
    MURMO_ASSERT(input.data != nullptr && INFER::getTensorElementCount(input) == static_cast<std::int64_t>(scratch.size()),
                 "Invalid network input size");
    std::memcpy(input.data, scratch.data(), scratch.size() * sizeof(float));
    network->infer();
    const auto& outputs = network->outputs();
    MURMO_ASSERT(!outputs.empty() && outputs[0].data != nullptr && INFER::getTensorElementCount(outputs[0]) >= 1,
                 "Invalid network output size");
    // The score is the first float of the first output.
    return *static_cast<const float*>(outputs[0].data);
}

}  // namespace MURMO::Audio
