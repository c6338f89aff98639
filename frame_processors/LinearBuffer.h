#pragma once

#include <cstddef>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// Float samples between a read and a write position. Appending compacts the
// unread data to the front when the tail is too short; an append that still
// does not fit fails an assertion and writes nothing.
class LinearBuffer {
public:
    explicit LinearBuffer(std::size_t count);

    void append(const float* samples, std::size_t n);
    void append(const std::vector<float>& samples) { append(samples.data(), samples.size()); }
    void appendZeros(std::size_t n);

    // The unread data [read, write).
    const float* readData() const { return storage.data() + read; }
    float* readData() { return storage.data() + read; }
    std::size_t size() const { return write - read; }
    std::size_t capacity() const { return storage.size(); }
    float operator[](std::size_t index) const { return storage[index]; }
    std::size_t readPosition() const { return read; }

    // Marks n unread samples as read.
    void consume(std::size_t n);

private:
    float* reserveTail(std::size_t n);

    std::vector<float> storage;
    std::size_t read = 0;
    std::size_t write = 0;
};

}  // namespace MURMO::Audio::NoiseCancellation
