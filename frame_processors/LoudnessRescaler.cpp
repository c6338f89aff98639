/*
 * Measures hop energy as a mean square, switches a frozen flag with two thresholds, and keeps a
 * ring of loud hop energies whose mean is the loudness reference. When both freeze thresholds are
 * positive, averageEnergy reuses the energy that isFrozen last measured, so isFrozen must run
 * first on the same hop.
 */
#include "frame_processors/LoudnessRescaler.h"

#include "common/ZvoException.h"
#include "frame_processors/MeanSquare.h"

#include <numeric>

namespace MURMO::Audio::NoiseCancellation {

LoudnessRescaler::LoudnessRescaler(std::size_t capacity, float en, double amplitudeSquared, float freezeHighEnThr,
                                   float freezeLowEnThr)
    : capacity(capacity),
      en(en),
      history{amplitudeSquared},
      sum(amplitudeSquared),
      freezeHighEnThr(freezeHighEnThr),
      freezeLowEnThr(freezeLowEnThr) {
    if (capacity == 0) {
        throw COMMON::ZvoInvalidParameterException("LoudnessRescaler: capacity must be positive");
    }
    history.reserve(capacity);
}

double LoudnessRescaler::frameEnergy(std::span<const float> samples) {
    lastEnergy = meanSquare(samples);
    return lastEnergy;
}

bool LoudnessRescaler::isFrozen(std::span<const float> samples) {
    const double e = frameEnergy(samples);
    // Hysteresis: a hop at or below freezeLowEnThr freezes, and the flag stays set until a hop
    // reaches freezeHighEnThr.
    frozen = frozen ? e < freezeHighEnThr : e <= freezeLowEnThr;
    return frozen;
}

float LoudnessRescaler::averageEnergy(std::span<const float> samples) {
    const double e = freezeHighEnThr > 0.0f && freezeLowEnThr > 0.0f ? lastEnergy : frameEnergy(samples);
    // Hops quieter than en leave both the history and the mean unchanged.
    if (e >= en) {
        if (history.size() < capacity) {
            history.push_back(e);
            sum += e;
        } else {
            // The seed is the first entry overwritten. With capacity 3 the history is seed, e1,
            // e2, and e3 replaces the seed at index 0. The sum is recomputed from the stored
            // entries rather than adjusted.
            history[ringIndex] = e;
            ringIndex = (ringIndex + 1) % capacity;
            sum = std::accumulate(history.begin(), history.end(), 0.0);
        }
    }
    return static_cast<float>(sum / static_cast<double>(history.size()));
}

}  // namespace MURMO::Audio::NoiseCancellation
