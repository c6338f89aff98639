#pragma once

// What every host of liborvane in this tree does around a call: the argument
// records in their big-endian layout, argument buffers, and the status check
// that turns a failed call into an exception carrying the library's text.
// The exports come from the linked library or from one loaded with dlopen.
#include <dlfcn.h>

#include <bit>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "plugin-murmo-ffi/orvane.h"

namespace orvane_host {

inline constexpr std::uint32_t kVoiceIsolation = 1;
inline constexpr std::uint32_t kNoiseCancellation = 2;

// The exports a host calls, typed by the public header.
struct Exports {
    decltype(&orvane_fn_constructor_murmotarnfilter_new) new_;
    decltype(&orvane_fn_method_murmotarnfilter_process) process_;
    decltype(&orvane_fn_method_murmotarnfilter_set_noise_suppression_level) set_level_;
    decltype(&orvane_fn_method_murmotarnfilter_close_session) close_session_;
    decltype(&orvane_fn_clone_murmotarnfilter) clone_;
    decltype(&orvane_fn_free_murmotarnfilter) free_;
    decltype(&orvane_packed_fn_constructor_murmotarnfilter_new) packed_new_;
    decltype(&orvane_packed_fn_method_murmotarnfilter_process) packed_process_;
    decltype(&orvane_packed_fn_method_murmotarnfilter_set_noise_suppression_level) packed_set_level_;
    decltype(&orvane_packed_fn_method_murmotarnfilter_close_session) packed_close_session_;
    decltype(&orvane_bytebuffer_from_bytes) from_bytes_;
    decltype(&orvane_bytebuffer_alloc) alloc_;
    decltype(&orvane_bytebuffer_reserve) reserve_;
    decltype(&orvane_bytebuffer_free) buffer_free_;
};

// The exports of the library this program links.
inline Exports linked_exports() {
    return {&orvane_fn_constructor_murmotarnfilter_new,
            &orvane_fn_method_murmotarnfilter_process,
            &orvane_fn_method_murmotarnfilter_set_noise_suppression_level,
            &orvane_fn_method_murmotarnfilter_close_session,
            &orvane_fn_clone_murmotarnfilter,
            &orvane_fn_free_murmotarnfilter,
            &orvane_packed_fn_constructor_murmotarnfilter_new,
            &orvane_packed_fn_method_murmotarnfilter_process,
            &orvane_packed_fn_method_murmotarnfilter_set_noise_suppression_level,
            &orvane_packed_fn_method_murmotarnfilter_close_session,
            &orvane_bytebuffer_from_bytes,
            &orvane_bytebuffer_alloc,
            &orvane_bytebuffer_reserve,
            &orvane_bytebuffer_free};
}

// The exports of a library opened with dlopen; throws std::runtime_error
// naming the first one missing.
inline Exports loaded_exports(void* library) {
    const auto load = [library]<class F>(F& function, const char* name) {
        function = reinterpret_cast<F>(dlsym(library, name));
        if (function == nullptr) {
            throw std::runtime_error(std::string("missing export ") + name);
        }
    };
    Exports exports{};
    load(exports.new_, "orvane_fn_constructor_murmotarnfilter_new");
    load(exports.process_, "orvane_fn_method_murmotarnfilter_process");
    load(exports.set_level_, "orvane_fn_method_murmotarnfilter_set_noise_suppression_level");
    load(exports.close_session_, "orvane_fn_method_murmotarnfilter_close_session");
    load(exports.clone_, "orvane_fn_clone_murmotarnfilter");
    load(exports.free_, "orvane_fn_free_murmotarnfilter");
    load(exports.packed_new_, "orvane_packed_fn_constructor_murmotarnfilter_new");
    load(exports.packed_process_, "orvane_packed_fn_method_murmotarnfilter_process");
    load(exports.packed_set_level_, "orvane_packed_fn_method_murmotarnfilter_set_noise_suppression_level");
    load(exports.packed_close_session_, "orvane_packed_fn_method_murmotarnfilter_close_session");
    load(exports.from_bytes_, "orvane_bytebuffer_from_bytes");
    load(exports.alloc_, "orvane_bytebuffer_alloc");
    load(exports.reserve_, "orvane_bytebuffer_reserve");
    load(exports.buffer_free_, "orvane_bytebuffer_free");
    return exports;
}

inline void put_big_endian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// MurmoTarnFilterSettings: mode 1 voice isolation, 2 noise cancellation.
inline std::string settings_bytes(std::uint32_t mode, std::uint32_t rate, std::uint8_t duration_ms, float level) {
    std::string out;
    put_big_endian(out, mode, 4);
    put_big_endian(out, rate, 4);
    put_big_endian(out, duration_ms, 1);
    put_big_endian(out, std::bit_cast<std::uint32_t>(level), 4);
    return out;
}

// NativeInt16BufferMut: the address of the host's samples and their count.
inline std::string samples_bytes(const void* samples, std::uint64_t count) {
    std::string out;
    put_big_endian(out, reinterpret_cast<std::uintptr_t>(samples), 8);
    put_big_endian(out, count, 8);
    return out;
}

// A lowered FilterError: its variant number and its text.
struct LoweredError {
    std::int32_t variant;
    std::string text;
};

// Throws std::runtime_error when the bytes are not one lowered FilterError.
inline LoweredError read_filter_error(std::string_view bytes) {
    const auto be32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
        }
        return value;
    };
    if (bytes.size() < 8 || bytes.size() - 8 != be32(4)) {
        throw std::runtime_error("malformed FilterError");
    }
    return {static_cast<std::int32_t>(be32(0)), std::string(bytes.substr(8))};
}

// A call that failed: its status code, the FilterError's variant number (0
// for code 2) and the library's text.
class CallFailed : public std::runtime_error {
public:
    CallFailed(std::int8_t code, std::int32_t variant, const std::string& text)
        : std::runtime_error(text), code(code), variant(variant) {}

    std::int8_t code;
    std::int32_t variant;
};

// Reads and frees a failed status's error buffer and sets the status back to
// zero, as the library writes a status only when a call fails.
inline std::string take_error(const Exports& exports, CallStatus& status) {
    std::string bytes(reinterpret_cast<const char*>(status.error_buf.data), status.error_buf.len);
    CallStatus free_status{};
    exports.buffer_free_(status.error_buf, &free_status);
    status = {};
    return bytes;
}

// Throws CallFailed when the call whose status this is failed.
inline void check(const Exports& exports, CallStatus& status) {
    if (status.code == 0) {
        return;
    }
    const std::int8_t code = status.code;
    const std::string bytes = take_error(exports, status);
    if (code == 1) {
        const LoweredError error = read_filter_error(bytes);
        throw CallFailed(code, error.variant, error.text);
    }
    throw CallFailed(code, 0, bytes);
}

// A new argument buffer holding a copy of bytes; throws CallFailed.
inline ByteBuffer argument(const Exports& exports, std::string_view bytes) {
    if (bytes.size() > INT32_MAX) {
        throw std::length_error("argument of " + std::to_string(bytes.size()) + " bytes");
    }
    CallStatus status{};
    const ByteBuffer buffer = exports.from_bytes_(
        {static_cast<std::int32_t>(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data())}, &status);
    check(exports, status);
    return buffer;
}

// One filter, released on destruction. Every call throws CallFailed when the
// library refuses it.
class Filter {
public:
    Filter(const Exports& exports, std::uint32_t mode, std::uint32_t rate, std::uint8_t duration_ms, float level)
        : exports_(exports) {
        CallStatus status{};
        handle_ = exports.new_(argument(exports, settings_bytes(mode, rate, duration_ms, level)), &status);
        check(exports, status);
    }
    Filter(Filter&& other) noexcept : exports_(other.exports_), handle_(std::exchange(other.handle_, 0)) {}
    Filter& operator=(Filter&&) = delete;
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;
    ~Filter() {
        if (handle_ != 0) {
            CallStatus status{};
            exports_.free_(handle_, &status);
            if (status.code != 0) {
                take_error(exports_, status);
            }
        }
    }

    // Input and output hold the same number of samples.
    void process(std::span<const std::int16_t> input, std::span<std::int16_t> output) const {
        const ByteBuffer in = argument(exports_, samples_bytes(input.data(), input.size()));
        const ByteBuffer out = argument(exports_, samples_bytes(output.data(), output.size()));
        CallStatus status{};
        exports_.process_(reference(), in, out, &status);
        check(exports_, status);
    }

    void set_noise_suppression_level(float level) const {
        CallStatus status{};
        exports_.set_level_(reference(), level, &status);
        check(exports_, status);
    }

    void close_session() const {
        CallStatus status{};
        exports_.close_session_(reference(), &status);
        check(exports_, status);
    }

private:
    // A new reference for one method call, which consumes it.
    std::uint64_t reference() const {
        CallStatus status{};
        const std::uint64_t handle = exports_.clone_(handle_, &status);
        check(exports_, status);
        return handle;
    }

    Exports exports_;
    std::uint64_t handle_ = 0;
};

}  // namespace orvane_host
