#pragma once

#include "dsp/DFT.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

namespace MURMO::TEST::Classic {

// Band edges in Hz for per-band levels: below 50 Hz, 50-100, 100-200 and so on.
inline const std::vector<double> kLevelBandEdges{0, 50, 100, 200, 500, 1000, 2000, 4000, 8000, 16000};

// Brown noise as a random walk: power falling 6 dB per octave down to the
// lowest frequency the length holds, DC and infrasound included.
inline std::vector<float> randomWalk(std::size_t n, float peak, unsigned seed) {
    std::mt19937 engine(seed);
    std::normal_distribution<double> step(0.0, 1.0);
    std::vector<double> walk(n);
    double position = 0.0;
    double mean = 0.0;
    for (double& x : walk) {
        position += step(engine);
        x = position;
        mean += position / static_cast<double>(n);
    }
    double largest = 0.0;
    for (double& x : walk) largest = std::max(largest, std::fabs(x -= mean));
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i) samples[i] = static_cast<float>(walk[i] * peak / largest);
    return samples;
}

// Power per band of kLevelBandEdges (DC excluded, bands past rate / 2 left
// out), averaged over Hann-windowed stretches of 4096 samples at half overlap.
inline std::vector<double> bandPowers(const std::vector<float>& x, double rate) {
    constexpr std::size_t kSize = 4096;
    DSP::DFT dft(kSize, 1);
    std::vector<float> frame(kSize);
    std::vector<std::complex<float>> bins;
    std::vector<double> powers;
    for (std::size_t b = 0; b + 1 < kLevelBandEdges.size() && kLevelBandEdges[b + 1] <= rate / 2; ++b) {
        powers.push_back(0.0);
    }
    for (std::size_t start = 0; start + kSize <= x.size(); start += kSize / 2) {
        for (std::size_t i = 0; i < kSize; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kSize);
            frame[i] = static_cast<float>(x[start + i] * hann);
        }
        dft.computeForward(frame, bins);
        for (std::size_t k = 1; k < bins.size(); ++k) {
            const double hz = static_cast<double>(k) * rate / kSize;
            for (std::size_t b = 0; b < powers.size(); ++b) {
                if (hz >= kLevelBandEdges[b] && hz < kLevelBandEdges[b + 1]) powers[b] += std::norm(bins[k]);
            }
        }
    }
    return powers;
}

}  // namespace MURMO::TEST::Classic
