#pragma once

#include <algorithm>
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// Mean of the squared samples, summed in double; 0 for no samples.
inline double meanSquare(std::span<const float> samples) {
    double sum = 0.0;
    for (const float x : samples) sum += static_cast<double>(x) * x;
    return samples.empty() ? 0.0 : sum / static_cast<double>(samples.size());
}

// Mean square of the 2 (n - 1) samples that the scaled inverse DFT makes of
// the n bins spectrum[k] * gain(mask[k]) (products in float), summed in
// double by Parseval: the first and last bins count once and with their real
// parts only, as the inverse reads them, the others twice. 0 for fewer than
// two bins.
template <typename Gain>
double maskedSpectrumMeanSquare(const std::vector<std::complex<float>>& spectrum, const std::vector<float>& mask,
                                Gain gain) {
    const std::size_t n = std::min(spectrum.size(), mask.size());
    if (n < 2) return 0.0;
    const auto part = [](float x, float g) {
        const double product = x * g;
        return product * product;
    };
    double inner = 0.0;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const float g = gain(mask[k]);
        inner += part(spectrum[k].real(), g) + part(spectrum[k].imag(), g);
    }
    const double edges = part(spectrum[0].real(), gain(mask[0])) + part(spectrum[n - 1].real(), gain(mask[n - 1]));
    const double samples = 2.0 * static_cast<double>(n - 1);
    return (edges + 2.0 * inner) / (samples * samples);
}

}  // namespace MURMO::Audio::NoiseCancellation
