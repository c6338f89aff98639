#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin-murmo-ffi/orvane.h"

namespace orvane {

inline constexpr std::int8_t kCallSuccess = 0;
inline constexpr std::int8_t kCallError = 1;
inline constexpr std::int8_t kCallUnexpectedError = 2;

// The largest buffer this library allocates, the protocol's int32 limit.
inline constexpr std::uint64_t kMaxBufferSize = 2147483647;

inline ByteBuffer empty_byte_buffer() { return {0, 0, nullptr}; }

// A new buffer holding a copy of bytes. Throws std::length_error beyond
// kMaxBufferSize and std::bad_alloc when memory runs out.
ByteBuffer byte_buffer_from(std::string_view bytes);

// A new empty buffer with room for size bytes; throws as byte_buffer_from.
ByteBuffer byte_buffer_with_capacity(std::uint64_t size);

// The fault of a buffer whose fields are inconsistent, or empty text for a
// consistent one. A faulty buffer must never be freed.
std::string byte_buffer_fault(const ByteBuffer& buffer);

// A buffer taken over from the host: its bytes are freed on destruction. A
// buffer whose fields failed their test is kept as its fault and never freed.
class OwnedByteBuffer {
public:
    explicit OwnedByteBuffer(ByteBuffer buffer) noexcept;
    OwnedByteBuffer(const OwnedByteBuffer&) = delete;
    OwnedByteBuffer& operator=(const OwnedByteBuffer&) = delete;
    ~OwnedByteBuffer();

    // The bytes; throws std::runtime_error with the buffer's fault.
    std::string_view bytes() const;

    // Hands the buffer back without freeing it; throws as bytes().
    ByteBuffer release();

private:
    ByteBuffer buffer_;
    bool faulty_;
    bool owned_;
};

// Frees a buffer made by this library; a consistent empty buffer is a no-op.
void free_byte_buffer(const ByteBuffer& buffer) noexcept;

}  // namespace orvane
