// The exports of the filter object: constructor, methods, clone and free,
// each in its plain form and, for the four operations, its packed form.
#include <bit>
#include <cstdint>
#include <cstring>
#include <variant>

#include "plugin-murmo-ffi/ByteBuffer.h"
#include "plugin-murmo-ffi/CallGuard.h"
#include "plugin-murmo-ffi/Encoding.h"
#include "plugin-murmo-ffi/Export.h"
#include "plugin-murmo-ffi/ObjectHandle.h"

namespace {

using orvane::ConsumedReference;
using orvane::OwnedByteBuffer;
using plugins_murmo::FilterError;
using Unit = std::monostate;

// bytes() is called outside the try, so a buffer fault is rethrown as it stands. Only errors
// thrown by lift get the "Failed to convert arg" prefix, and both become code 2 in call_guard.
template <class Lift>
auto lift_argument(const char* name, const OwnedByteBuffer& buffer, Lift lift) {
    const std::string_view bytes = buffer.bytes();
    try {
        return lift(bytes);
    } catch (const std::exception& failure) {
        throw orvane::lift_failure(name, failure);
    }
}

// Packed cells: 8 bytes each, read and written without alignment assumptions.
std::uint64_t read_cell(const void* cells, std::size_t index) {
    std::uint64_t value;
    // memcpy copies 8 bytes in native byte order at offset 8 * index, so the cells need no
    // alignment.
    std::memcpy(&value, static_cast<const unsigned char*>(cells) + 8 * index, 8);
    return value;
}

void write_cell(void* cells, std::size_t index, std::uint64_t value) {
    std::memcpy(static_cast<unsigned char*>(cells) + 8 * index, &value, 8);
}

// Reads three consecutive cells into a ByteBuffer in its field order, with the third cell used as
// the data address.
ByteBuffer read_buffer_cells(const void* cells, std::size_t first) {
    return {read_cell(cells, first), read_cell(cells, first + 1),
            reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(read_cell(cells, first + 2)))};
}

// The status as four cells; only the lowest byte of the code's cell is written.
void write_status_cells(void* cells, std::size_t first, const CallStatus& status) {
    // Within the code cell the low byte is at offset 0 on little-endian hosts and 7 on big-endian
    // ones. The other seven bytes keep whatever the host left there.
    const std::size_t low_byte = std::endian::native == std::endian::little ? 0 : 7;
    std::memcpy(static_cast<unsigned char*>(cells) + 8 * first + low_byte, &status.code, 1);
    write_cell(cells, first + 1, status.error_buf.capacity);
    write_cell(cells, first + 2, status.error_buf.len);
    write_cell(cells, first + 3, reinterpret_cast<std::uintptr_t>(status.error_buf.data));
}

// Starts as success with an empty error buffer, so a packed call that succeeds reports code 0 and
// a null buffer.
CallStatus fresh_status() { return {orvane::kCallSuccess, orvane::empty_byte_buffer()}; }

}  // namespace

ORVANE_EXPORT std::uint64_t orvane_fn_constructor_murmotarnfilter_new(ByteBuffer settings,
                                                                      CallStatus* status) noexcept {
    return orvane::call_guard<std::uint64_t>(status, 0, [&]() -> std::variant<std::uint64_t, FilterError> {
        // The host's buffer is taken over first, so it is freed on every exit path, including lift
        // failure and a FilterError, unless its fields are inconsistent.
        const OwnedByteBuffer settings_buffer(settings);
        const auto lifted = lift_argument("settings", settings_buffer, orvane::lift_settings);
        auto filter = plugins_murmo::NoiseFilter::create(lifted);
        if (const auto* error = std::get_if<FilterError>(&filter)) {
            return *error;
        }
        // A successful call returns the new handle; any failure makes call_guard return 0.
        return orvane::new_filter_handle(std::move(std::get<plugins_murmo::NoiseFilter>(filter)));
    });
}

ORVANE_EXPORT void orvane_fn_method_murmotarnfilter_process(std::uint64_t handle, ByteBuffer input, ByteBuffer output,
                                                            CallStatus* status) noexcept {
    orvane::call_guard<Unit>(status, {}, [&]() -> std::variant<Unit, FilterError> {
        // The three locals are destroyed in reverse order however the body exits: the reference
        // first, then the output buffer, then the input buffer.
        const OwnedByteBuffer input_buffer(input);
        const OwnedByteBuffer output_buffer(output);
        const ConsumedReference reference(handle);
        // Input is lifted before output, so a bad input stops the call with an error naming
        // 'input' before output is examined.
        const auto input_samples = lift_argument("input", input_buffer, orvane::lift_native_buffer);
        const auto output_samples = lift_argument("output", output_buffer, orvane::lift_native_buffer);
        // A FilterError from process becomes code 1 with the lowered error; a null or oversized
        // sample buffer throws instead and becomes code 2.
        if (auto error = reference.object().process(input_samples, output_samples)) {
            return *error;
        }
        return Unit{};
    });
}

ORVANE_EXPORT void orvane_fn_method_murmotarnfilter_set_noise_suppression_level(std::uint64_t handle, float level,
                                                                                CallStatus* status) noexcept {
    orvane::call_guard<Unit>(status, {}, [&]() -> std::variant<Unit, FilterError> {
        const ConsumedReference reference(handle);
        // The body never returns a FilterError, so only a thrown exception can fail this call.
        reference.object().set_noise_suppression_level(level);
        return Unit{};
    });
}

ORVANE_EXPORT void orvane_fn_method_murmotarnfilter_close_session(std::uint64_t handle, CallStatus* status) noexcept {
    orvane::call_guard<Unit>(status, {}, [&]() -> std::variant<Unit, FilterError> {
        const ConsumedReference reference(handle);
        reference.object().close_session();
        return Unit{};
    });
}

ORVANE_EXPORT std::uint64_t orvane_fn_clone_murmotarnfilter(std::uint64_t handle, CallStatus* status) noexcept {
    return orvane::call_guard<std::uint64_t>(status, 0, [&]() -> std::variant<std::uint64_t, FilterError> {
        // Cloning returns the same handle number once add_reference succeeds, or 0 through
        // call_guard if it throws.
        orvane::add_reference(handle);
        return handle;
    });
}

ORVANE_EXPORT void orvane_fn_free_murmotarnfilter(std::uint64_t handle, CallStatus* status) noexcept {
    orvane::call_guard<Unit>(status, {}, [&]() -> std::variant<Unit, FilterError> {
        orvane::release_reference(handle);
        return Unit{};
    });
}

// Argument cells 0 to 2 hold the settings buffer. Return cell 0 holds the handle and cells 1 to 4
// hold the status.
ORVANE_EXPORT void orvane_packed_fn_constructor_murmotarnfilter_new(const void* arguments, void* returns) noexcept {
    CallStatus status = fresh_status();
    const std::uint64_t handle = orvane_fn_constructor_murmotarnfilter_new(read_buffer_cells(arguments, 0), &status);
    write_cell(returns, 0, handle);
    write_status_cells(returns, 1, status);
}

ORVANE_EXPORT void orvane_packed_fn_method_murmotarnfilter_process(const void* arguments, void* returns) noexcept {
    CallStatus status = fresh_status();
    // Argument cell 0 is the handle, cells 1 to 3 the input buffer and cells 4 to 6 the output
    // buffer; the status goes to return cells 0 to 3.
    orvane_fn_method_murmotarnfilter_process(read_cell(arguments, 0), read_buffer_cells(arguments, 1),
                                             read_buffer_cells(arguments, 4), &status);
    write_status_cells(returns, 0, status);
}

ORVANE_EXPORT void orvane_packed_fn_method_murmotarnfilter_set_noise_suppression_level(const void* arguments,
                                                                                       void* returns) noexcept {
    CallStatus status = fresh_status();
    // The float's bits sit in the low 32 bits of cell 1's value, and the static_cast keeps exactly
    // those bits before they are reinterpreted.
    const auto level = std::bit_cast<float>(static_cast<std::uint32_t>(read_cell(arguments, 1)));
    orvane_fn_method_murmotarnfilter_set_noise_suppression_level(read_cell(arguments, 0), level, &status);
    write_status_cells(returns, 0, status);
}

ORVANE_EXPORT void orvane_packed_fn_method_murmotarnfilter_close_session(const void* arguments,
                                                                         void* returns) noexcept {
    CallStatus status = fresh_status();
    // Uses a single argument cell, the handle; the status fills return cells 0 to 3.
    orvane_fn_method_murmotarnfilter_close_session(read_cell(arguments, 0), &status);
    write_status_cells(returns, 0, status);
}
