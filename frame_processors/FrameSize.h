#pragma once

#include <cstddef>
#include <cstdint>

#include "include/FrameSizes.h"

namespace MURMO::Audio::NoiseCancellation {

// Samples in durationMs at rate, truncated (44100 Hz, 10 ms -> 441).
std::size_t calcFrameSize(std::size_t durationMs, std::size_t rate);

// Zero samples a pipeline puts before its first output so that every call
// finds a whole stream frame of finished output; 0 for unknown pairs.
std::size_t calcOutputDelay(std::size_t streamMs, std::size_t workingFrameMs, std::size_t workingRate);

// The frame sizes of a stream of streamMs frames at streamRate, analysed in
// workingMs frames at workingRate and put out at outputRate. A detector's own
// sizes, with no stream, take 0 for streamMs, streamRate and outputRate.
FrameSizes streamFrameSizes(std::uint64_t streamMs, std::uint64_t streamRate, std::uint64_t workingMs,
                            std::uint64_t workingRate, std::uint64_t outputRate);

}  // namespace MURMO::Audio::NoiseCancellation
