#pragma once

#include <span>

namespace MURMO::Audio::NoiseCancellation {

// Mean of the squared samples, summed in double; 0 for no samples.
inline double meanSquare(std::span<const float> samples) {
    double sum = 0.0;
    for (const float x : samples) sum += static_cast<double>(x) * x;
    return samples.empty() ? 0.0 : sum / static_cast<double>(samples.size());
}

}  // namespace MURMO::Audio::NoiseCancellation
