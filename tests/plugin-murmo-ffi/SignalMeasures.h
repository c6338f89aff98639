#pragma once

// What a filter did to a recording, measured in double precision: its delay,
// the energy it removed and the scale-invariant distortion it added.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

namespace orvane_host {

inline double energy(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return sum;
}

// The lag in [low, high] (1 <= low < high) at which out correlates best with
// the first span samples of in, refined to a fraction of a sample by a
// parabola through the peak and its neighbours: the resamplers around a
// pipeline add a delay of their own.
inline double find_delay(const std::vector<std::int16_t>& out, const std::vector<std::int16_t>& in, std::size_t low,
                         std::size_t high, std::size_t span) {
    auto correlation = [&](std::size_t lag) {
        double sum = 0;
        for (std::size_t n = lag; n < out.size() && n - lag < std::min(in.size(), span); ++n) {
            sum += double(out[n]) * in[n - lag];
        }
        return sum;
    };
    std::vector<double> c(high - low + 3);
    for (std::size_t i = 0; i < c.size(); ++i) {
        c[i] = correlation(low - 1 + i);
    }
    const auto peak = static_cast<std::size_t>(std::max_element(c.begin() + 1, c.end() - 1) - c.begin());
    const double curvature = c[peak - 1] - 2 * c[peak] + c[peak + 1];
    const double offset = curvature < 0 ? 0.5 * (c[peak - 1] - c[peak + 1]) / curvature : 0.0;
    return double(low - 1 + peak) + offset;
}

// signal delayed by delay samples, a fraction included (windowed-sinc
// interpolation over 64 samples); zeros before the signal starts.
inline std::vector<double> delayed(const std::vector<std::int16_t>& signal, double delay) {
    constexpr int kHalfTaps = 32;
    const double pi = std::acos(-1.0);
    const auto whole = static_cast<std::ptrdiff_t>(std::floor(delay));
    const double fraction = delay - double(whole);
    std::vector<double> taps;
    for (int k = -kHalfTaps + 1; k <= kHalfTaps; ++k) {
        const double t = k - fraction;
        const double sinc = t == 0 ? 1.0 : std::sin(pi * t) / (pi * t);
        taps.push_back(sinc * (0.5 + 0.5 * std::cos(pi * t / (kHalfTaps + 1))));
    }
    std::vector<double> out(signal.size(), 0.0);
    const auto size = static_cast<std::ptrdiff_t>(signal.size());
    for (std::ptrdiff_t n = 0; n < size; ++n) {
        for (int k = -kHalfTaps + 1; k <= kHalfTaps; ++k) {
            const std::ptrdiff_t m = n - whole - k;
            if (m >= 0 && m < size) {
                out[static_cast<std::size_t>(n)] += signal[static_cast<std::size_t>(m)] * taps[k + kHalfTaps - 1];
            }
        }
    }
    return out;
}

// Scale-invariant signal-to-distortion ratio (dB) of estimate against
// reference (same length), both with their means removed.
inline double si_sdr(std::vector<double> estimate, std::vector<double> reference) {
    auto center = [](std::vector<double>& v) {
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
        for (double& x : v) {
            x -= mean;
        }
    };
    center(estimate);
    center(reference);
    const double scale = std::inner_product(estimate.begin(), estimate.end(), reference.begin(), 0.0) /
                         std::inner_product(reference.begin(), reference.end(), reference.begin(), 0.0);
    double target = 0;
    double distortion = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double s = scale * reference[i];
        target += s * s;
        distortion += (estimate[i] - s) * (estimate[i] - s);
    }
    return 10 * std::log10(target / distortion);
}

}  // namespace orvane_host
