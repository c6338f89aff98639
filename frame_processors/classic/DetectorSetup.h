#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "frame_processors/FrameClassifierConfig.h"
#include "frame_processors/classic/NcFpConfig.h"
#include "include/FrameSizes.h"
#include "inference-engine/ExecutableNetworkConfiguration.h"

// What the classic pipeline's two detectors share in their setup.
namespace MURMO::Audio::NoiseCancellation::Detectors {

constexpr int kVorbisWindow = 3;
constexpr int kHannWindow = 0;

// Throws ZvoInvalidConfigurationException "MainCleaner: <reason>".
[[noreturn]] void refuse(const std::string& reason);

// The detector's own working sizes; the input sizes play no part. Refuses a
// rate, frame duration or step that is not positive or a step above 2^14,
// then a step that is not half the cleaner's working frame at the detector's
// rate ("a resampled analysis frame must be exactly two <name> steps"): the
// detector advances one step per cleaner hop and reads its analysis frame
// from two overlap-added steps.
FrameSizes detectorFrameSizes(const NcDetectorConfig& detector, const FrameSizes& cleaner, const std::string& name);

// The classifier's configuration for a detector with the given window.
FrameClassifierConfig classifierConfig(const NcDetectorConfig& detector, int windowFuncName,
                                       const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& inferConfig);

// Samples the converter makes of n samples from inRate to outRate.
std::size_t resampledCount(std::size_t n, std::size_t inRate, std::size_t outRate);

}  // namespace MURMO::Audio::NoiseCancellation::Detectors
