#pragma once

namespace MURMO::Audio::NoiseCancellation {

// Maps a mean-square energy (full scale 1.0) to a 0..100 level:
// min(100, span * log10((10^(100/span) - 1) / ref * energy + 1)).
double energyToLevel(double energy, int span, float ref);

}  // namespace MURMO::Audio::NoiseCancellation
