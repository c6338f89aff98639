/*
 * Validates and converts settings for the classic pipeline's detectors. detectorFrameSizes checks
 * a detector's rate, duration and step and ties its step to the cleaner's frame. classifierConfig
 * copies a detector's settings into a classifier configuration. resampledCount gives the sample
 * count after a rate change. Every refusal throws through refuse with the "MainCleaner: " prefix.
 */
#include "frame_processors/classic/DetectorSetup.h"

#include "common/ZvoException.h"
#include "frame_processors/FrameSize.h"

#include <cmath>
#include <cstdint>

namespace MURMO::Audio::NoiseCancellation::Detectors {

namespace {

constexpr std::int32_t kMaxStep = 1 << 14;

}  // namespace

void refuse(const std::string& reason) {
    throw COMMON::ZvoInvalidConfigurationException("MainCleaner: " + reason);
}

FrameSizes detectorFrameSizes(const NcDetectorConfig& detector, const FrameSizes& cleaner, const std::string& name) {
    if (detector.workingSampleRate <= 0 || detector.workingFrameDuration <= 0 || detector.step <= 0 ||
        detector.step > kMaxStep) {
        refuse("invalid detector working rate, frame duration or step");
    }
    // Passing zeros for the input sizes leaves only the detector's working frame duration and rate
    // to shape the result.
    const FrameSizes sizes = streamFrameSizes(0, 0, static_cast<std::uint64_t>(detector.workingFrameDuration),
                                              static_cast<std::uint64_t>(detector.workingSampleRate), 0);
    // For example, a 960-sample cleaner frame at 48000 resampled to 24000 is 480 samples, so step
    // must be 240.
    if (resampledCount(cleaner.workingFrameSamples, cleaner.workingSampleRate, sizes.workingSampleRate) !=
        2 * static_cast<std::size_t>(detector.step)) {
        refuse("a resampled analysis frame must be exactly two " + name + " steps");
    }
    return sizes;
}

FrameClassifierConfig classifierConfig(const NcDetectorConfig& detector, int windowFuncName,
                                       const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& inferConfig) {
    FrameClassifierConfig config;
    // Detectors never skip frames by level, whatever the cleaner's own skipFrame settings are.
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

std::size_t resampledCount(std::size_t n, std::size_t inRate, std::size_t outRate) {
    if (inRate == outRate) return n;
    // The count is truncated, not rounded: 100 samples from 48000 to 44100 give 91.875, so 91.
    // Equal rates return n untouched, with no floating-point step.
    return static_cast<std::size_t>(std::trunc(static_cast<double>(n) * (static_cast<double>(outRate) / inRate)));
}

}  // namespace MURMO::Audio::NoiseCancellation::Detectors
