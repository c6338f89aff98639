// What a host does to drive one filter through the exported interface:
// settings and sample buffers in the big-endian argument layout, creation,
// one process call, release.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "examples/OrvaneApi.h"

namespace bench {

enum class Mode : std::uint32_t { VoiceIsolation = 1, NoiseCancellation = 2 };

// Writes the low bytes of value, most significant first; value 0x0102 with bytes 4 gives 00 00 01
// 02, and anything above those bytes is dropped.
inline void putBigEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// The length is narrowed to int32 for the exported call, and the status it fills is discarded.
inline ByteBuffer toBuffer(const std::string& bytes) {
    CallStatus status{};
    return orvane_bytebuffer_from_bytes(
        {static_cast<std::int32_t>(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data())}, &status);
}

// The 16 bytes carry the address and the count, not the samples, so the vector must stay alive and
// unresized until the call that uses them returns.
inline std::string sampleBuffer(std::int16_t* samples, std::size_t count) {
    std::string bytes;
    putBigEndian(bytes, reinterpret_cast<std::uintptr_t>(samples), 8);
    putBigEndian(bytes, count, 8);
    return bytes;
}

// Returns the filter handle, or 0 when creation fails.
inline std::uint64_t createFilter(Mode mode, std::uint32_t rate, std::uint8_t frameMs, float level = 80.0f) {
    std::string settings;
    // Settings are 13 bytes: 4 for mode, 4 for rate, 1 for frame length, 4 for level.
    putBigEndian(settings, static_cast<std::uint32_t>(mode), 4);
    putBigEndian(settings, rate, 4);
    putBigEndian(settings, frameMs, 1);
    // The float goes as its raw bit pattern, not as a converted integer.
    putBigEndian(settings, std::bit_cast<std::uint32_t>(level), 4);
    CallStatus status{};
    const std::uint64_t filter = orvane_fn_constructor_murmotarnfilter_new(toBuffer(settings), &status);
    return status.code == 0 ? filter : 0;
}

inline void process(std::uint64_t filter, std::vector<std::int16_t>& input, std::vector<std::int16_t>& output) {
    CallStatus status{};
    // The handle given to process is the one returned by cloning filter; input and output both
    // travel as address-and-count buffers.
    orvane_fn_method_murmotarnfilter_process(orvane_fn_clone_murmotarnfilter(filter, &status),
                                             toBuffer(sampleBuffer(input.data(), input.size())),
                                             toBuffer(sampleBuffer(output.data(), output.size())), &status);
}

inline void freeFilter(std::uint64_t filter) {
    CallStatus status{};
    orvane_fn_free_murmotarnfilter(filter, &status);
}

// Speech-like test signal: a voiced harmonic tone over broadband noise.
inline std::vector<std::int16_t> testSignal(std::size_t count, std::uint32_t rate, std::uint32_t seed = 1) {
    std::vector<std::int16_t> samples(count);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so this is a linear congruential step.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits scaled into [-0.5, 0.5) and multiplied by 1500 give noise in [-750,
        // 750).
        const double noise = (static_cast<double>(state >> 8) / double(1u << 24) - 0.5) * 1500.0;
        double voice = 0.0;
        for (int h = 1; h <= 8; ++h) {
            // Eight harmonics of 140 Hz with amplitude 2500 / h; their peak sum is at most 2500 ×
            // (1 + 1/2 + … + 1/8), about 6795.
            voice += 2500.0 / h * std::sin(2.0 * 3.14159265358979 * 140.0 * h * double(i) / rate);
        }
        // The sum stays under 7545 in magnitude, well inside int16, so the cast never wraps.
        samples[i] = static_cast<std::int16_t>(voice + noise);
    }
    return samples;
}

}  // namespace bench
