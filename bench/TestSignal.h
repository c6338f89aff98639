/*
 * Builds a reproducible int16 test signal: the same count, rate and seed always give the same
 * samples, and each seed gives its own noise track.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace bench {

// Speech-like test signal: a voiced harmonic tone over broadband noise.
inline std::vector<std::int16_t> testSignal(std::size_t count, std::uint32_t rate, std::uint32_t seed = 1) {
    std::vector<std::int16_t> samples(count);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < count; ++i) {
        // Wrapping modulo 2^32 makes the seeded state a linear congruential sequence.
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / double(1u << 24) - 0.5) * 1500.0;
        double voice = 0.0;
        for (int h = 1; h <= 8; ++h) {
            voice += 2500.0 / h * std::sin(2.0 * 3.14159265358979 * 140.0 * h * double(i) / rate);
        }
        samples[i] = static_cast<std::int16_t>(voice + noise);
    }
    return samples;
}

}  // namespace bench
