#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// The masked low bins of the previous frames that the deep filter combines
// with the current one: `frames` frames of `bins` values, oldest first, zeros
// at construction. Storage is made once; pushing moves values within it.
class DfFilterHistory {
public:
    DfFilterHistory(std::size_t frames, std::size_t bins);

    std::size_t frames() const { return frameCount; }
    std::size_t bins() const { return binCount; }

    // Bin f of frame t, t = 0 the oldest.
    const std::complex<float>& at(std::size_t t, std::size_t f) const { return values[t * binCount + f]; }

    // Drops the oldest frame and appends bins values from `frame` as the newest.
    void push(const std::complex<float>* frame);

private:
    std::size_t frameCount;
    std::size_t binCount;
    std::vector<std::complex<float>> values;
};

}  // namespace MURMO::Audio::NoiseCancellation
