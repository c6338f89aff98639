/*
 * Keeps a bounded ring of per-hop energies and a running sum for their mean. The constructor
 * checks the sizes before allocating the ring, fills it with zeros and counts the first
 * initialBufferSize of them as history. push then either appends or overwrites the oldest entry
 * and updates the sum incrementally. On the first push and every nCalculateSum pushes it rebuilds
 * the sum from the stored entries, which discards rounding built up by the incremental adds and
 * subtracts.
 */
#include "frame_processors/deepfilternet/RescaledCoeffBuffer.h"

#include "common/Assert.h"
#include "common/ZvoException.h"

namespace MURMO::Audio::NoiseCancellation {

using COMMON::ZvoInvalidParameterException;

namespace {

// Checked before the storage is made, so that no size from a configuration
// reaches an allocation unchecked.
std::uint64_t checkedCapacity(std::uint64_t initialBufferSize, std::uint64_t maxBufferSize,
                              std::uint64_t nCalculateSum) {
    if (maxBufferSize == 0) {
        throw ZvoInvalidParameterException("RescaledCoeffBuffer::RescaledCoeffBuffer:: maxBufferSize should be >= 1.");
    }
    if (maxBufferSize < initialBufferSize) {
        throw ZvoInvalidParameterException(
            "RescaledCoeffBuffer::RescaledCoeffBuffer: initialBufferSize should be <= than maxBufferSize.");
    }
    if (maxBufferSize > RescaledCoeffBuffer::kMaxCapacity) {
        throw ZvoInvalidParameterException(
            "RescaledCoeffBuffer::RescaledCoeffBuffer: maxBufferSize should be <= than 65536.");
    }
    if (nCalculateSum == 0) {
        throw ZvoInvalidParameterException("RescaledCoeffBuffer::RescaledCoeffBuffer: nCalculateSum should be >= 1.");
    }
    return maxBufferSize;
}

}  // namespace

RescaledCoeffBuffer::RescaledCoeffBuffer(std::uint64_t initialBufferSize, std::uint64_t maxBufferSize,
                                         std::uint64_t nCalculateSum)
    : initialBufferSize(initialBufferSize),
      nCalculateSum(nCalculateSum),
      values(checkedCapacity(initialBufferSize, maxBufferSize, nCalculateSum), 0.0f),
      count(initialBufferSize) {}

void RescaledCoeffBuffer::push(float energy) {
    const std::size_t capacity = values.size();
    MURMO_ASSERT(count <= capacity, "bufferLen should be <= than maxBufferSize.");
    MURMO_ASSERT(count >= initialBufferSize, "bufferLen should be >= than initialBufferSize.");
    // counter is 0 on the first push and then once every nCalculateSum pushes, so with
    // nCalculateSum 4 the sum is rebuilt on pushes 1, 5 and 9; the rebuild covers the entries as
    // they are before this push's energy is applied.
    if (counter == 0) {
        sum = 0.0f;
        for (std::size_t i = 0; i < count; ++i) {
            sum += values[(oldest + i) % capacity];
        }
    }
    if (count < capacity) {
        sum = energy + sum;
        values[(oldest + count) % capacity] = energy;
        ++count;
    } else {
        const float dropped = values[oldest];
        values[oldest] = energy;
        oldest = (oldest + 1) % capacity;
        sum = (sum - dropped) + energy;
    }
    counter = (counter + 1) % nCalculateSum;
}

float RescaledCoeffBuffer::getMean() const {
    MURMO_ASSERT(count > 0, "RescaledCoeffBuffer::getMean(): bufferLen should be > 0.");
    return sum / static_cast<float>(count);
}

}  // namespace MURMO::Audio::NoiseCancellation
