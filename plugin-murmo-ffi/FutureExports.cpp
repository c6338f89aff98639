// The future exports of the call protocol. No filter operation completes
// later, so no future handle is ever valid: polling reports ready at once,
// completing fails with code 2 and a zero value, cancel and free do nothing.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "plugin-murmo-ffi/ByteBuffer.h"
#include "plugin-murmo-ffi/CallGuard.h"
#include "plugin-murmo-ffi/Export.h"

namespace {

// The poll result handed to the continuation.
constexpr std::int8_t kFutureReady = 0;

// The handle is ignored. A non-null continuation is called synchronously with data and the ready
// value before poll returns.
void poll_future(std::uint64_t, OrvaneFutureContinuation continuation, std::uint64_t data) noexcept {
    if (continuation != nullptr) {
        continuation(data, kFutureReady);
    }
}

// The body always throws, so every completion sets code 2 with "No future exists with handle N"
// and returns none.
template <class T>
T complete_future(std::uint64_t handle, CallStatus* status, T none) noexcept {
    return orvane::call_guard<T>(status, none, [&]() -> std::variant<T, plugins_murmo::FilterError> {
        throw std::invalid_argument("No future exists with handle " + std::to_string(handle));
    });
}

}  // namespace

// The one cancel function, under all twelve names.
ORVANE_EXPORT void orvane_future_cancel_void(std::uint64_t) noexcept {}

// Each expansion defines poll, cancel, complete and free for one suffix. Cancel is an alias of
// orvane_future_cancel_void, so the eleven expansions plus the void name share a single function.
#define ORVANE_FUTURE_EXPORTS(suffix, type, none)                                                        \
    ORVANE_EXPORT void orvane_future_poll_##suffix(std::uint64_t handle, OrvaneFutureContinuation continuation, \
                                                   std::uint64_t data) noexcept {                         \
        poll_future(handle, continuation, data);                                                          \
    }                                                                                                     \
    ORVANE_EXPORT void orvane_future_cancel_##suffix(std::uint64_t) noexcept                              \
        __attribute__((alias("orvane_future_cancel_void")));                                              \
    ORVANE_EXPORT type orvane_future_complete_##suffix(std::uint64_t handle, CallStatus* status) noexcept { \
        return complete_future<type>(handle, status, none);                                               \
    }                                                                                                     \
    ORVANE_EXPORT void orvane_future_free_##suffix(std::uint64_t) noexcept {}

// The failure value for each type is zero, and for bytebuffer it is the empty buffer, so the host
// gets nothing to free.
ORVANE_FUTURE_EXPORTS(u8, std::uint8_t, 0)
ORVANE_FUTURE_EXPORTS(i8, std::int8_t, 0)
ORVANE_FUTURE_EXPORTS(u16, std::uint16_t, 0)
ORVANE_FUTURE_EXPORTS(i16, std::int16_t, 0)
ORVANE_FUTURE_EXPORTS(u32, std::uint32_t, 0)
ORVANE_FUTURE_EXPORTS(i32, std::int32_t, 0)
ORVANE_FUTURE_EXPORTS(u64, std::uint64_t, 0)
ORVANE_FUTURE_EXPORTS(i64, std::int64_t, 0)
ORVANE_FUTURE_EXPORTS(f32, float, 0.0f)
ORVANE_FUTURE_EXPORTS(f64, double, 0.0)
ORVANE_FUTURE_EXPORTS(bytebuffer, ByteBuffer, orvane::empty_byte_buffer())

ORVANE_EXPORT void orvane_future_poll_void(std::uint64_t handle, OrvaneFutureContinuation continuation,
                                           std::uint64_t data) noexcept {
    // Behaves the same as the typed poll functions.
    poll_future(handle, continuation, data);
}
ORVANE_EXPORT void orvane_future_complete_void(std::uint64_t handle, CallStatus* status) noexcept {
    // std::monostate stands in for a void result; the returned value is discarded.
    complete_future<std::monostate>(handle, status, {});
}
ORVANE_EXPORT void orvane_future_free_void(std::uint64_t) noexcept {}
