/*
 * Keeps a fixed-size sliding window of complex bin frames in one contiguous vector, shifting it
 * left by one frame on each push.
 */
#include "frame_processors/deepfilternet/DfFilterHistory.h"

#include <algorithm>

namespace MURMO::Audio::NoiseCancellation {

DfFilterHistory::DfFilterHistory(std::size_t frames, std::size_t bins)
    : frameCount(frames), binCount(bins), values(frames * bins) {}

void DfFilterHistory::push(const std::complex<float>* frame) {
    // With no frames (a filter order of 1) the history stays empty and pushes are ignored.
    if (frameCount == 0) {
        return;
    }
    std::copy(values.begin() + static_cast<std::ptrdiff_t>(binCount), values.end(), values.begin());
    std::copy(frame, frame + binCount, values.end() - static_cast<std::ptrdiff_t>(binCount));
}

}  // namespace MURMO::Audio::NoiseCancellation
