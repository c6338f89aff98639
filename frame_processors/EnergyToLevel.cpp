/*
 * Energy equal to ref gives exactly 100, since scale * ref + 1 = 10^(100/span); zero energy gives
 * 0.
 */
#include "frame_processors/EnergyToLevel.h"

#include <algorithm>
#include <cmath>

namespace MURMO::Audio::NoiseCancellation {

double energyToLevel(double energy, int span, float ref) {
    const double scale = (std::pow(10.0, 100.0 / span) - 1.0) / ref;
    return std::min(100.0, span * std::log10(scale * energy + 1.0));
}

}  // namespace MURMO::Audio::NoiseCancellation
