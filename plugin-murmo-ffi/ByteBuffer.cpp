/*
 * Makes, checks and frees the ByteBuffer structs that cross the C boundary, using malloc and free.
 * OwnedByteBuffer wraps a buffer received from the host. Its constructor runs the same consistency
 * test as byte_buffer_fault, and only a buffer that passes is freed on destruction. For a buffer
 * that fails, bytes() and release() throw that fault's text.
 */
#include "plugin-murmo-ffi/ByteBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace orvane {

// The size check runs before malloc, so a request above 2147483647 bytes never allocates. A size
// of 0 skips malloc and returns the null, zero-length buffer, and freeing that later hands null to
// free, which does nothing.
ByteBuffer byte_buffer_with_capacity(std::uint64_t size) {
    if (size > kMaxBufferSize) {
        throw std::length_error("buffer size " + std::to_string(size) + " exceeds " +
                                std::to_string(kMaxBufferSize) + " bytes");
    }
    if (size == 0) {
        return empty_byte_buffer();
    }
    auto* data = static_cast<std::uint8_t*>(std::malloc(size));
    if (data == nullptr) {
        throw std::bad_alloc();
    }
    // Capacity is the requested size and the length starts at 0; callers set len once the bytes
    // are filled in.
    return {size, 0, data};
}

ByteBuffer byte_buffer_from(std::string_view bytes) {
    ByteBuffer buffer = byte_buffer_with_capacity(bytes.size());
    if (!bytes.empty()) {
        std::memcpy(buffer.data, bytes.data(), bytes.size());
    }
    // For empty input this leaves the null buffer with capacity and length both 0, which
    // byte_buffer_fault accepts.
    buffer.len = bytes.size();
    return buffer;
}

// With non-null data only len <= capacity matters. Null data needs capacity and length both zero:
// data null with capacity 8 returns "ByteBuffer has null data with non-zero capacity".
std::string byte_buffer_fault(const ByteBuffer& buffer) {
    if (buffer.data != nullptr) {
        if (buffer.len > buffer.capacity) {
            return "ByteBuffer length exceeds capacity (" + std::to_string(buffer.len) + " > " +
                   std::to_string(buffer.capacity) + ")";
        }
        return {};
    }
    if (buffer.capacity != 0) {
        return "ByteBuffer has null data with non-zero capacity";
    }
    if (buffer.len != 0) {
        return "ByteBuffer has null data with non-zero length";
    }
    return {};
}

void free_byte_buffer(const ByteBuffer& buffer) noexcept { std::free(buffer.data); }

// faulty_ repeats byte_buffer_fault's test as a bool, so this noexcept constructor builds no
// string; the text is built only when bytes() throws. A faulty buffer gets owned_ false, so the
// destructor never frees it.
OwnedByteBuffer::OwnedByteBuffer(ByteBuffer buffer) noexcept
    : buffer_(buffer),
      faulty_((buffer.data != nullptr && buffer.len > buffer.capacity) ||
              (buffer.data == nullptr && (buffer.capacity != 0 || buffer.len != 0))),
      owned_(!faulty_) {}

OwnedByteBuffer::~OwnedByteBuffer() {
    if (owned_) {
        free_byte_buffer(buffer_);
    }
}

std::string_view OwnedByteBuffer::bytes() const {
    if (faulty_) {
        throw std::runtime_error(byte_buffer_fault(buffer_));
    }
    return {reinterpret_cast<const char*>(buffer_.data), static_cast<std::size_t>(buffer_.len)};
}

ByteBuffer OwnedByteBuffer::release() {
    // Called only for its throw, so a faulty buffer is never handed back.
    bytes();
    owned_ = false;
    // owned_ is false and buffer_ is now empty, so the destructor frees nothing and the caller
    // owns the returned bytes.
    return std::exchange(buffer_, empty_byte_buffer());
}

}  // namespace orvane
