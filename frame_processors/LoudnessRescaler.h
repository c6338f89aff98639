#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// Tracks the average energy of loud hops (a few seconds of them) so that
// features can be normalised to a fixed loudness, and freezes on quiet input.
class LoudnessRescaler {
public:
    // Throws ZvoInvalidParameterException when capacity is 0.
    LoudnessRescaler(std::size_t capacity, float en, double amplitudeSquared, float freezeHighEnThr,
                     float freezeLowEnThr);

    double frameEnergy(std::span<const float> samples);
    bool isFrozen(std::span<const float> samples);
    float averageEnergy(std::span<const float> samples);

private:
    std::size_t capacity;
    float en;
    std::vector<double> history;
    double sum;
    std::size_t ringIndex = 0;
    bool frozen = false;
    double lastEnergy = 0.0;
    float freezeHighEnThr;
    float freezeLowEnThr;
};

}  // namespace MURMO::Audio::NoiseCancellation
