#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// The energy history of the DeepFilterNet preprocessor: at most maxBufferSize
// energies, oldest first, with a running single-precision sum that is rebuilt
// from the entries on the first push and then every nCalculateSum pushes.
// Storage for maxBufferSize entries is made once, at construction.
class RescaledCoeffBuffer {
public:
    // The largest capacity accepted: 65536 hops of history, over ten minutes.
    static constexpr std::uint64_t kMaxCapacity = 65536;

    // Starts with initialBufferSize zeros. Throws ZvoInvalidParameterException
    // when maxBufferSize is 0 or above kMaxCapacity, when initialBufferSize is
    // above maxBufferSize, or when nCalculateSum is 0; nothing is allocated then.
    RescaledCoeffBuffer(std::uint64_t initialBufferSize, std::uint64_t maxBufferSize, std::uint64_t nCalculateSum);

    // Appends energy, dropping the oldest entry when full.
    void push(float energy);

    // sum / count; fails an assertion while the history is empty.
    float getMean() const;

    std::size_t size() const { return count; }

private:
    std::uint64_t initialBufferSize;
    std::uint64_t nCalculateSum;
    std::vector<float> values;  // a ring of maxBufferSize entries
    std::size_t oldest = 0;
    std::size_t count = 0;
    std::uint64_t counter = 0;
    float sum = 0.0f;
};

}  // namespace MURMO::Audio::NoiseCancellation
