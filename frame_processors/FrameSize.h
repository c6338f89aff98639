#pragma once

#include <cstddef>

namespace MURMO::Audio::NoiseCancellation {

// Samples in durationMs at rate, truncated (44100 Hz, 10 ms -> 441).
std::size_t calcFrameSize(std::size_t durationMs, std::size_t rate);

// Zero samples a pipeline puts before its first output so that every call
// finds a whole stream frame of finished output; 0 for unknown pairs.
std::size_t calcOutputDelay(std::size_t streamMs, std::size_t workingFrameMs, std::size_t workingRate);

}  // namespace MURMO::Audio::NoiseCancellation
