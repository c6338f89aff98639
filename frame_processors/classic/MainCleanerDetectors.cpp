#include "frame_processors/classic/MainCleaner.h"

#include "common/ZvoException.h"
#include "dsp/WindowFunctions.h"
#include "frame_processors/FrameSize.h"
#include "frame_processors/classic/MaskShaping.h"
#include "frame_processors/MeanSquare.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

namespace MURMO::Audio::NoiseCancellation {

namespace {

constexpr std::int32_t kMaxStep = 1 << 14;
constexpr int kVorbisWindow = 3;
constexpr int kHannWindow = 0;
constexpr double kFullScaleSquared = 32768.0 * 32768.0;

[[noreturn]] void refuse(const std::string& reason) {
    throw COMMON::ZvoInvalidConfigurationException("MainCleaner: " + reason);
}

// The detector's own working sizes; the input sizes play no part.
FrameSizes detectorFrameSizes(const NcDetectorConfig& detector) {
    if (detector.workingSampleRate <= 0 || detector.workingFrameDuration <= 0 || detector.step <= 0 ||
        detector.step > kMaxStep) {
        refuse("invalid detector working rate, frame duration or step");
    }
    FrameSizes sizes;
    sizes.workingSampleRate = static_cast<std::uint64_t>(detector.workingSampleRate);
    sizes.workingFrameDurationMs = static_cast<std::uint64_t>(detector.workingFrameDuration);
    sizes.workingFrameSamples = calcFrameSize(sizes.workingFrameDurationMs, sizes.workingSampleRate);
    return sizes;
}

FrameClassifierConfig classifierConfig(const NcDetectorConfig& detector, int windowFuncName,
                                       const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& inferConfig) {
    FrameClassifierConfig config;
    config.skipFrameThreshold = 0.0f;
    config.skipFrame = false;
    config.cutRefEn = detector.energyThresholdCut.cutRefEn;
    config.energyThresholdCutEnable = detector.energyThresholdCut.enable;
    config.filterRangeStart = detector.rescaleRange.filterRangeStart;
    config.filterRangeEnd = detector.rescaleRange.filterRangeEnd;
    config.coefficientNumber = detector.rescaleRange.coefficientNumber;
    config.en = detector.rescaleRange.en;
    config.ampl = detector.rescaleRange.ampl;
    config.rescale = detector.rescaleRange.rescale;
    config.weightMu = detector.normalizationParams.weightMu;
    config.weightSd = detector.normalizationParams.weightSd;
    config.workingSampleRate = detector.workingSampleRate;
    config.workingFrameDuration = detector.workingFrameDuration;
    config.step = detector.step;
    config.compressRate = detector.compressRate;
    config.lpsEps = detector.lpsEps;
    config.frameCount = detector.frameCount;
    config.windowFuncName = windowFuncName;
    config.inferenceConfig = inferConfig;
    return config;
}

// Samples the converter makes of n samples from inRate to outRate.
std::size_t resampledCount(std::size_t n, std::size_t inRate, std::size_t outRate) {
    if (inRate == outRate) return n;
    return static_cast<std::size_t>(std::trunc(static_cast<double>(n) * (static_cast<double>(outRate) / inRate)));
}

}  // namespace

void MainCleaner::setupVad(const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& inferConfig,
                           const NetworkLoader& loader) {
    const FrameSizes sizes = detectorFrameSizes(config.vad);
    vadStep = static_cast<std::size_t>(config.vad.step);
    vadFrameSamples = sizes.workingFrameSamples;
    // The gate advances one VAD step per hop, so its steps must follow the cleaner's.
    if (resampledCount(frameSamples, frameSizes.workingSampleRate, sizes.workingSampleRate) != 2 * vadStep) {
        refuse("a resampled analysis frame must be exactly two VAD steps");
    }
    if (resampledCount(outputSamples, frameSizes.workingSampleRate, sizes.workingSampleRate) > 8 * vadStep) {
        refuse("the stream frame does not fit the VAD buffer");
    }
    vadBuffer = LinearBuffer(10 * vadStep);
    vadResampler = std::make_unique<Resampler>(frameSizes.workingSampleRate, sizes.workingSampleRate, 0, 2);
    vadResampling = frameSizes.workingSampleRate != sizes.workingSampleRate;
    vadClassifier = std::make_unique<FrameClassifier>(
        sizes, classifierConfig(config.vad, kHannWindow, inferConfig), loader(inferConfig));
    vadScratch.reserve(std::max(vadFrameSamples, vadStep * 2));
    vadResampled.reserve(resampledCount(outputSamples, frameSizes.workingSampleRate, sizes.workingSampleRate));
    vadBuffer.appendZeros(vadStep);
}

void MainCleaner::setupCsd(const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& inferConfig,
                           const NetworkLoader& loader) {
    const FrameSizes sizes = detectorFrameSizes(config.csd);
    csdStep = static_cast<std::size_t>(config.csd.step);
    // The classifier reads its analysis frame from the two overlap-added steps.
    if (resampledCount(frameSamples, frameSizes.workingSampleRate, sizes.workingSampleRate) != 2 * csdStep) {
        refuse("a resampled analysis frame must be exactly two CSD steps");
    }
    if (sizes.workingFrameSamples > 2 * csdStep) refuse("the CSD analysis frame is longer than two CSD steps");
    csdResampler = std::make_unique<Resampler>(frameSizes.workingSampleRate, sizes.workingSampleRate, 0, 2);
    csdResampling = frameSizes.workingSampleRate != sizes.workingSampleRate;
    csdClassifier = std::make_unique<FrameClassifier>(
        sizes, classifierConfig(config.csd, kVorbisWindow, inferConfig), loader(inferConfig));
    csdWindow.resize(2 * csdStep);
    DSP::generateVorbisWindowVector(csdWindow);
    csdOverlap.resize(2 * csdStep);
    csdWindowed.resize(2 * csdStep);
    csdMask.reserve(std::max(frameSamples, bins));
    csdResidual.resize(frameSamples);
    csdScratch.reserve(std::max(sizes.workingFrameSamples, 2 * csdStep));
    csdResampled.reserve(2 * csdStep);
}

void MainCleaner::vadInputStep(const std::vector<float>& frame) {
    if (!config.vadEnabled) return;
    if (vadResampling) {
        vadResampler->resample(frame, vadResampled);
        vadBuffer.append(vadResampled);
    } else {
        vadBuffer.append(frame);
    }
}

bool MainCleaner::vadGate(std::vector<float>& out) {
    if (!config.vadEnabled) return true;
    // A buffer short of an analysis frame counts as no voice.
    std::optional<float> probability;
    if (vadBuffer.size() >= vadFrameSamples) probability = vadClassifier->classify(vadBuffer.readData(), vadScratch);
    vadBuffer.consume(std::min(vadStep, vadBuffer.size()));
    if (probability && *probability >= 0.5f) return true;

    out.assign(2 * step, 0.0f);
    auto& values = stats->frameValues();
    values[NvStats::NvStatsCalculator::kVoice] = 0.0;
    values[NvStats::NvStatsCalculator::kNoise] =
        meanSquare(std::span<const float>(inputBuffer.readData(), 2 * step)) / kFullScaleSquared;
    return false;
}

void MainCleaner::csdMaskCopy(const std::vector<float>& gains) {
    csdMask.resize(gains.size());
    std::transform(gains.begin(), gains.end(), csdMask.begin(), [](float g) { return 1.0f - g; });
    calcRmAddNulls(csdMask, filterRangeStart, filterRangeEnd, coefficientNumber);
}

void MainCleaner::csdMaskPower() {
    const float power = config.csd.rmPower;
    for (float& m : csdMask) m = std::pow(m, power);
}

void MainCleaner::statsEnergies(const std::vector<float>& mask) {
    auto& values = stats->frameValues();
    blas->vectorMultVector(spectrum, mask, maskedSpectrum);
    dft.computeBackward(maskedSpectrum, statsSignal);
    values[NvStats::NvStatsCalculator::kVoice] = meanSquare(statsSignal) / kFullScaleSquared;
    std::transform(mask.begin(), mask.end(), complementMask.begin(), [](float m) { return 1.0f - m; });
    blas->vectorMultVector(spectrum, complementMask, maskedSpectrum);
    dft.computeBackward(maskedSpectrum, statsSignal);
    values[NvStats::NvStatsCalculator::kNoise] = meanSquare(statsSignal) / kFullScaleSquared;
}

void MainCleaner::csdDetectorStep() {
    blas->vectorMultVector(spectrum, csdMask, maskedSpectrum);
    dft.computeBackward(maskedSpectrum, csdResidual);
    if (csdResampling) {
        csdResampler->resample(csdResidual, csdResampled);
        blas->vectorMultVector(csdResampled, csdWindow, csdWindowed);
    } else {
        blas->vectorMultVector(csdResidual, csdWindow, csdWindowed);
    }
    if (!csdOverlapFilled) {
        std::copy(csdWindowed.begin(), csdWindowed.end(), csdOverlap.begin());
        csdOverlapFilled = true;
        return;
    }
    for (std::size_t i = 0; i < csdStep; ++i) csdOverlap[csdStep + i] += csdWindowed[i];
    stats->frameValues()[NvStats::NvStatsCalculator::kProbability] =
        csdClassifier->classify(csdOverlap.data(), csdScratch).value();
    std::copy(csdOverlap.begin() + static_cast<std::ptrdiff_t>(csdStep), csdOverlap.end(), csdOverlap.begin());
    std::copy(csdWindowed.begin() + static_cast<std::ptrdiff_t>(csdStep), csdWindowed.end(),
              csdOverlap.begin() + static_cast<std::ptrdiff_t>(csdStep));
}

void MainCleaner::statsStartStep() {
    statsHops = 0;
    if (!statsOn()) return;
    stats->resetFrameValues();
    if (inputBuffer.size() >= 2 * step) stats->resetSums();
}

void MainCleaner::statsHopStep() {
    if (!statsOn()) return;
    stats->accumulateHop();
    ++statsHops;
}

void MainCleaner::statsEndStep() {
    if (!statsOn()) return;
    auto& values = stats->frameValues();
    auto& sums = stats->frameSums();
    constexpr auto kProbability = NvStats::NvStatsCalculator::kProbability;
    if (config.csdEnabled) {
        if (statsHops > 1) sums[kProbability] /= static_cast<double>(statsHops);
        values[kProbability] = sums[kProbability];
    } else {
        values[kProbability] = -1.0;
    }
    stats->update(perFrameConfiguration.flushStats != 0);
}

}  // namespace MURMO::Audio::NoiseCancellation
