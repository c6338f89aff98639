/*
 * Keeps samples in one contiguous vector, so the unread part can be handed out as a plain pointer.
 * consume only advances the read position, and the unread data moves to the front only on the next
 * append that lacks room.
 */
#include "frame_processors/LinearBuffer.h"

#include "common/Assert.h"

#include <algorithm>

namespace MURMO::Audio::NoiseCancellation {

LinearBuffer::LinearBuffer(std::size_t count) : storage(count + 1, 0.0f) {}

float* LinearBuffer::reserveTail(std::size_t n) {
    // Storage of 5 with read 3 and write 5 has no room for 2 samples. The 2 unread samples move to
    // the front, write becomes 2, and 3 slots are free.
    if (storage.size() - write < n) {
        std::copy(storage.begin() + read, storage.begin() + write, storage.begin());
        write -= read;
        read = 0;
    }
    MURMO_ASSERT(storage.size() - write >= n, "Buffer overflow");
    float* tail = storage.data() + write;
    write += n;
    return tail;
}

void LinearBuffer::append(const float* samples, std::size_t n) { std::copy(samples, samples + n, reserveTail(n)); }

void LinearBuffer::appendZeros(std::size_t n) { std::fill_n(reserveTail(n), n, 0.0f); }

void LinearBuffer::consume(std::size_t n) {
    MURMO_ASSERT(n <= size(), "Buffer underflow");
    read += n;
}

}  // namespace MURMO::Audio::NoiseCancellation
