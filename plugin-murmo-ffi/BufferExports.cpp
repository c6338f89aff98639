// The byte-buffer exports: every buffer that crosses the boundary is
// allocated, grown and freed here.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <variant>

#include "plugin-murmo-ffi/ByteBuffer.h"
#include "plugin-murmo-ffi/CallGuard.h"
#include "plugin-murmo-ffi/Export.h"

namespace {

using orvane::OwnedByteBuffer;
using plugins_murmo::FilterError;
using Result = std::variant<ByteBuffer, FilterError>;

}  // namespace

ORVANE_EXPORT ByteBuffer orvane_bytebuffer_alloc(std::uint64_t size, CallStatus* status) noexcept {
    // Runs the allocation inside call_guard, with status and an empty buffer passed along; the
    // function is noexcept, so an exception escaping call_guard would end the program.
    return orvane::call_guard<ByteBuffer>(status, orvane::empty_byte_buffer(),
                                          [&]() -> Result { return orvane::byte_buffer_with_capacity(size); });
}

ORVANE_EXPORT ByteBuffer orvane_bytebuffer_from_bytes(CallerBytes bytes, CallStatus* status) noexcept {
    return orvane::call_guard<ByteBuffer>(status, orvane::empty_byte_buffer(), [&]() -> Result {
        // A negative length is refused before the cast to size_t, where -1 would become the
        // largest size.
        if (bytes.len < 0) {
            throw std::length_error("bytes length negative or overflowed: " + std::to_string(bytes.len));
        }
        // Null data is accepted only with length 0, which builds a buffer from an empty range.
        if (bytes.data == nullptr && bytes.len != 0) {
            throw std::invalid_argument("CallerBytes has null data with non-zero length");
        }
        return orvane::byte_buffer_from(
            {reinterpret_cast<const char*>(bytes.data), static_cast<std::size_t>(bytes.len)});
    });
}

ORVANE_EXPORT void orvane_bytebuffer_free(ByteBuffer buffer, CallStatus* status) noexcept {
    orvane::call_guard<std::monostate>(status, {}, [&]() -> std::variant<std::monostate, FilterError> {
        const OwnedByteBuffer owned(buffer);
        owned.bytes();
        return std::monostate{};
    });
}

ORVANE_EXPORT ByteBuffer orvane_bytebuffer_reserve(ByteBuffer buffer, std::uint64_t additional,
                                                   CallStatus* status) noexcept {
    return orvane::call_guard<ByteBuffer>(status, orvane::empty_byte_buffer(), [&]() -> Result {
        OwnedByteBuffer owned(buffer);
        const std::uint64_t len = owned.bytes().size();
        // Written as a subtraction so the sum is never formed when it would pass kMaxBufferSize.
        if (additional > orvane::kMaxBufferSize - len) {
            throw std::length_error("buffer size " + std::to_string(len) + " + " + std::to_string(additional) +
                                    " exceeds " + std::to_string(orvane::kMaxBufferSize) + " bytes");
        }
        const std::uint64_t capacity = len + additional;
        // release takes the raw buffer back out of owned, so it can be returned as is or regrown.
        ByteBuffer grown = owned.release();
        // Capacity already suffices, so the buffer comes back unchanged; reserve never shrinks a
        // buffer.
        if (capacity <= grown.capacity) {
            return grown;
        }
        // realloc keeps the first len bytes, though it may move them. On failure the old block is
        // still valid, so it goes to free_byte_buffer before bad_alloc is thrown.
        auto* data = static_cast<std::uint8_t*>(std::realloc(grown.data, capacity));
        if (data == nullptr) {
            orvane::free_byte_buffer(grown);
            throw std::bad_alloc();
        }
        // The new capacity is exactly len + additional: len 10 with additional 6 gives capacity
        // 16, and the length stays 10.
        return ByteBuffer{capacity, len, data};
    });
}
