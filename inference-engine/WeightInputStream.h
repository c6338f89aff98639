#pragma once

#include <cstddef>
#include <cstdint>

namespace MURMO::INFER {

// Little-endian reader over the bytes of a weight file. A read that runs past
// the end takes the bytes that are there (the rest reads as 0), leaves the
// stream at its end and marks it failed; every later read fails too.
class WeightInputStream {
public:
    WeightInputStream(const uint8_t* data, size_t size) : data(data), size(size) {}

    bool failed() const { return readFailed; }
    bool atEnd() const { return position == size; }
    size_t remaining() const { return size - position; }

    int32_t readInt32();
    uint32_t readUint32();
    uint64_t readUint64();
    float readFloat();
    void readBytes(void* out, size_t count);
    void readFloats(float* out, size_t count);

    // The current value runs past the end of the data: fail without reading.
    void markTruncated();

private:
    uint64_t readLittleEndian(size_t width);

    const uint8_t* data;
    size_t size;
    size_t position = 0;
    bool readFailed = false;
};

}  // namespace MURMO::INFER
