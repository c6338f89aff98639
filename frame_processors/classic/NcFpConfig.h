#pragma once

#include <cstdint>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

struct NcEnergyThresholdCut {
    float cutRefEn = 0.0f;
    bool enable = false;
};

struct NcRescaleRange {
    std::uint64_t filterRangeStart = 0;
    std::uint64_t filterRangeEnd = 0;
    std::int32_t coefficientNumber = 0;  // bins of the mask
    float en = 0.0f;
    float ampl = 0.0f;
    bool rescale = false;
};

struct NcNormalizationParams {
    std::vector<float> weightMu;  // one mean per band
    std::vector<float> weightSd;  // one deviation per band
};

// How a log-spectral analysis runs: the cleaning pipeline's own and each
// detector's.
struct NcAnalysisConfig {
    NcEnergyThresholdCut energyThresholdCut;
    NcRescaleRange rescaleRange;
    NcNormalizationParams normalizationParams;
    std::int32_t workingSampleRate = 0;
    std::int32_t workingFrameDuration = 0;  // ms
    std::int32_t step = 0;                  // hop, samples
    std::int32_t compressRate = 0;
    float lpsEps = 0.0f;
    std::int32_t frameCount = 0;
};

// What a log-spectral detector (voice activity, speech in the removed signal)
// is configured with.
struct NcDetectorConfig : NcAnalysisConfig {
    float rmPower = 2.0f;  // speech detector only
};

// The classic pipeline's frame-processor configuration.
struct NcFpConfig : NcAnalysisConfig {
    struct {
        float perc = 0.0f;
        bool apply = false;
    } volumeUp;
    struct {
        float threshold = 0.0f;
        bool skip = false;
    } skipFrame;
    struct {
        float cutStartDB = 0.0f;
        float cutEndDB = 0.0f;
        float runFrameCount = 0.0f;
        std::int32_t runMinLen = 0;
        float utteranceLen = 0.0f;
        bool varWindMode = false;
    } backgroundSpeakerFix;
    struct {
        bool apply = false;
        float point = 0.0f;
    } clipFix;
    struct {
        float freezeLowEnThr = 0.0f;
        float freezeHighEnThr = 0.0f;
        float halfLifeInSec = 0.0f;
    } freeze;
    NcDetectorConfig csd;
    bool csdEnabled = false;
    NcDetectorConfig vad;
    bool vadEnabled = false;
    bool smoothRmModify = false;
    bool highFreqSmooth = false;
    float smoothCoef = 1.0f;
    bool enableRmThreshold = false;
    float rmThreshold = 0.0f;
};

}  // namespace MURMO::Audio::NoiseCancellation
