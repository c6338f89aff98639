/*
 * Stores each frame's window-normalized energy in a ring and averages the newest windowLen
 * entries. That average is compared in dB with a slowly tracked reference level. Frames far enough
 * below the reference are attenuated, and only the other frames move the reference.
 */
#include "frame_processors/classic/BackgroundSpeakerGate.h"

#include "common/ZvoException.h"

#include <cmath>

namespace MURMO::Audio::NoiseCancellation {

BackgroundSpeakerGate::BackgroundSpeakerGate(float cutStartDB, float cutEndDB, std::size_t maxLen, std::size_t minLen,
                                             float utteranceLen, bool varWindMode, std::size_t workingFrameMs,
                                             const std::vector<float>& window)
    : cutStartDB(cutStartDB),
      cutEndDB(cutEndDB),
      maxLen(maxLen),
      minLen(minLen),
      varWindMode(varWindMode),
      history(maxLen, 1.0),
      newest(maxLen == 0 ? 0 : maxLen - 1),
      windowLen(maxLen),
      alpha(1.0f - 1.0f / (utteranceLen * 2000.0f / static_cast<float>(workingFrameMs))),
      windowEnergy(0.0f) {
    for (const float w : window) windowEnergy += w * w;
    // These checks run after the members are built. A maxLen of 0 always fails, because minLen is
    // then either 0 or larger than maxLen.
    if (minLen == 0 || minLen > maxLen || !(utteranceLen > 0.0f) || workingFrameMs == 0 || !(windowEnergy > 0.0f)) {
        throw COMMON::ZvoInvalidParameterException("BackgroundSpeakerGate: invalid window or lengths");
    }
}

void BackgroundSpeakerGate::process(std::vector<float>& frame) {
    double energySum = 0.0;
    for (const float x : frame) energySum += static_cast<double>(x) * x;
    newest = (newest + 1) % maxLen;
    history[newest] = static_cast<float>(energySum) / windowEnergy;

    double windowSum = 0.0;
    for (std::size_t k = 0; k < windowLen; ++k) windowSum += history[(newest + maxLen - k) % maxLen];
    const float m = static_cast<float>(windowSum / static_cast<double>(windowLen));

    const float g = 10.0f * std::log10(reference / (m + 1.0f));
    float attenuation = 0.0f;
    if (g >= cutStartDB) {
        // For example, cutStartDB 10, cutEndDB 20 and g 15 give -30 dB, which is a gain of 10^-3.
        // Past cutEndDB the attenuation keeps growing beyond floorDb.
        attenuation = (g - cutStartDB) * floorDb / (cutEndDB - cutStartDB);
    } else {
        reference = (1.0f - alpha) * m + alpha * reference;
    }
    if (varWindMode) {
        if (g > cutEndDB) {
            // The averaging window moves by one frame per call and narrows while frames stay far
            // below the reference. The new length takes effect from the next call.
            windowLen = windowLen > minLen ? windowLen - 1 : minLen;
        } else {
            windowLen = windowLen < maxLen ? windowLen + 1 : maxLen;
        }
    }
    const float gain = std::pow(10.0f, attenuation / 10.0f);
    for (float& x : frame) x *= gain;
}

}  // namespace MURMO::Audio::NoiseCancellation
