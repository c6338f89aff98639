/*
 * Bounds-checked little-endian reads over a byte buffer. Every typed read goes through readBytes
 * or readFloats. These compare the request with remaining() and, when it is short, call
 * markTruncated, which moves the position to the end and sets a failed flag that no method clears.
 */
#include "inference-engine/WeightInputStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace MURMO::INFER {

uint64_t WeightInputStream::readLittleEndian(size_t width) {
    // Zero-filled so missing bytes read as 0: readInt32 with 2 bytes left yields just those two
    // low bytes.
    uint8_t bytes[8] = {};
    readBytes(bytes, width);
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        // Builds the value from least significant byte up, so the result does not depend on the
        // host's byte order.
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    }
    return value;
}

int32_t WeightInputStream::readInt32() {
    // The cast turns encodings of 2^31 or more into negative numbers, which checkedCount then
    // rejects.
    return static_cast<int32_t>(readLittleEndian(4));
}

uint32_t WeightInputStream::readUint32() {
    return static_cast<uint32_t>(readLittleEndian(4));
}

uint64_t WeightInputStream::readUint64() {
    return readLittleEndian(8);
}

float WeightInputStream::readFloat() {
    return std::bit_cast<float>(readUint32());
}

void WeightInputStream::readBytes(void* out, size_t count) {
    // Once failed, nothing more is copied, even if bytes remain.
    const size_t available = readFailed ? 0 : std::min(count, remaining());
    if (available > 0) {
        std::memcpy(out, data + position, available);
        position += available;
    }
    if (available < count) {
        markTruncated();
    }
}

void WeightInputStream::readFloats(float* out, size_t count) {
    // Unlike readBytes this is all-or-nothing: a short buffer copies nothing. Dividing remaining()
    // avoids overflowing count * 4.
    if (readFailed || count > remaining() / sizeof(float)) {
        markTruncated();
        return;
    }
    if (count == 0) {
        return;
    }
    // On a little-endian host the file bytes already match float layout and are copied in one
    // step; otherwise each float is assembled by readFloat.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, data + position, count * sizeof(float));
        position += count * sizeof(float);
    } else {
        for (size_t i = 0; i < count; ++i) {
            out[i] = readFloat();
        }
    }
}

void WeightInputStream::markTruncated() {
    // Setting position to size makes atEnd() true, which ends the record loop in readWeights.
    position = size;
    readFailed = true;
}

}  // namespace MURMO::INFER
