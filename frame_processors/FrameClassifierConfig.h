#pragma once

#include "inference-engine/ExecutableNetworkConfiguration.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace MURMO::Audio {

// Settings of a log-spectral frame classifier (ringtone detection, the
// classic pipeline's voice-activity and speech detectors).
struct FrameClassifierConfig {
    float skipFrameThreshold = 0.0f;  // peak magnitude above which a frame is skipped
    bool skipFrame = false;
    float cutRefEn = 0.0f;             // read, not used by the classifier
    bool energyThresholdCutEnable = false;  // read, not used by the classifier
    std::uint64_t filterRangeStart = 0;  // first spectrum bin used
    std::uint64_t filterRangeEnd = 0;    // end of the bins used (exclusive)
    std::int32_t coefficientNumber = 0;  // read, not used by the classifier
    float en = 0.0f;    // minimum frame energy that counts for loudness tracking
    float ampl = 0.0f;  // target RMS of the loudness rescale
    bool rescale = false;
    std::vector<float> weightMu;
    std::vector<float> weightSd;
    std::int32_t workingSampleRate = 0;
    std::int32_t workingFrameDuration = 0;  // ms
    std::int32_t step = 0;                  // hop, samples
    std::int32_t compressRate = 0;
    float lpsEps = 0.0f;
    std::int32_t frameCount = 0;      // feature frames in the network's input
    std::int32_t windowFuncName = 0;  // 3: Vorbis window, otherwise Hann
    std::shared_ptr<INFER::ExecutableNetworkConfiguration> inferenceConfig;
};

}  // namespace MURMO::Audio
