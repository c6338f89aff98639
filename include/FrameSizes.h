#pragma once

#include <cstdint>

namespace MURMO::Audio::NoiseCancellation {

// The frame sizes the noise-cancellation processor hands to the classic pipeline.
struct FrameSizes {
    std::uint64_t inputSampleRate = 0;
    std::uint64_t inputFrameSamples = 0;
    std::uint64_t inputFrameDurationMs = 0;
    std::uint64_t workingSampleRate = 0;
    std::uint64_t workingFrameSamples = 0;     // one analysis frame
    std::uint64_t workingFrameDurationMs = 0;
    std::uint64_t outputSampleRate = 0;
    std::uint64_t outputFrameSamples = 0;
    std::uint64_t outputFrameDurationMs = 0;
    std::uint64_t workingSamplesPerInputFrame = 0;
    std::uint64_t startDelaySamples = 0;       // zeros that prime the output
};

}  // namespace MURMO::Audio::NoiseCancellation
