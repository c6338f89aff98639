#pragma once

#include <cstddef>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// Attenuates cleaned frames that are much quieter than the tracked level of
// the main talker, so that a distant speaker does not come through.
class BackgroundSpeakerGate {
public:
    // Throws ZvoInvalidParameterException for window lengths outside
    // 1 <= minLen <= maxLen, a window without energy, or a non-positive
    // utterance length or frame duration.
    BackgroundSpeakerGate(float cutStartDB, float cutEndDB, std::size_t maxLen, std::size_t minLen,
                          float utteranceLen, bool varWindMode, std::size_t workingFrameMs,
                          const std::vector<float>& window);

    void process(std::vector<float>& frame);

private:
    float cutStartDB;
    float cutEndDB;
    std::size_t maxLen;
    std::size_t minLen;
    bool varWindMode;
    std::vector<double> history;  // ring, newest at newest
    std::size_t newest;
    std::size_t windowLen;
    float reference = 1.0f;
    float alpha;
    float floorDb = -60.0f;
    float windowEnergy;
};

}  // namespace MURMO::Audio::NoiseCancellation
