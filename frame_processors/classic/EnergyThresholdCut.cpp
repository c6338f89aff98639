/*
 * update keeps two energy rings: a short one fed by every frame and a long one fed only by loud
 * frames. It turns their relation into a gain, which apply multiplies into a mask. apply uses the
 * gain from the most recent update.
 */
#include "frame_processors/classic/EnergyThresholdCut.h"

#include "common/ZvoException.h"
#include "frame_processors/MeanSquare.h"

#include <algorithm>

namespace MURMO::Audio::NoiseCancellation {

EnergyThresholdCut::EnergyThresholdCut(std::size_t shortLen, std::size_t longLen, double cutRefEn)
    : shortLen(shortLen), longLen(longLen), cutRefEn(cutRefEn), shortHistory(shortLen, 0.0), longHistory(longLen, 0.0) {
    if (shortLen == 0 || longLen == 0) {
        throw COMMON::ZvoInvalidParameterException("EnergyThresholdCut: history lengths must be positive");
    }
}

void EnergyThresholdCut::update(std::span<const float> frame) {
    const double e = meanSquare(frame);
    // Each slot stores e / shortLen, so shortSum is the mean of the last shortLen energies, with
    // the initial zeros counted.
    const double s = e / static_cast<double>(shortLen);
    shortSum += s - shortHistory[shortOldest];
    shortHistory[shortOldest] = s;
    shortOldest = (shortOldest + 1) % shortLen;
    if (s >= cutRefEn) {
        longCount = std::min(longCount + 1, longLen);
        longSum += e - longHistory[longOldest];
        longHistory[longOldest] = e;
        longOldest = (longOldest + 1) % longLen;
    }
    if (longCount == 0) {
        currentGain = 1.0f;
        return;
    }
    // For example, a long mean of 80 gives lo = 1 and hi = 5.33. A shortSum of 3.17 sits halfway
    // between them, giving a gain of 0.25.
    const double hi = longSum / (15.0 * static_cast<double>(longCount));
    const double lo = longSum / (80.0 * static_cast<double>(longCount));
    if (shortSum <= lo) {
        currentGain = 0.0f;
    } else if (shortSum >= hi) {
        currentGain = 1.0f;
    } else {
        const double ratio = (shortSum - lo) / (hi - lo);
        currentGain = static_cast<float>(ratio * ratio);
    }
}

void EnergyThresholdCut::apply(std::vector<float>& mask) const {
    if (currentGain == 1.0f) return;
    // An exact 0 gain writes 0 instead of multiplying, so non-finite mask values are zeroed as
    // well.
    for (float& x : mask) x = currentGain == 0.0f ? 0.0f : x * currentGain;
}

}  // namespace MURMO::Audio::NoiseCancellation
