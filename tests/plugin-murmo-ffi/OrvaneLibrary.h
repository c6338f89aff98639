#pragma once

// A host of the built library: loads it with dlopen and reaches it only
// through its exported symbols. The library stays mapped after dlclose, as
// the engine's process-wide tables live until the process ends.
#include <dlfcn.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane_host {

extern "C" {
struct ByteBuffer {
    std::uint64_t capacity;
    std::uint64_t len;
    std::uint8_t* data;
};
struct CallerBytes {
    std::int32_t len;
    const std::uint8_t* data;
};
struct CallStatus {
    std::int8_t code;
    ByteBuffer error_buf;
};
}

class Library {
public:
    Library() : handle_(dlopen(ORVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
        if (handle_ == nullptr) {
            throw std::runtime_error(dlerror());
        }
        load(new_, "orvane_fn_constructor_murmotarnfilter_new");
        load(process_, "orvane_fn_method_murmotarnfilter_process");
        load(set_level_, "orvane_fn_method_murmotarnfilter_set_noise_suppression_level");
        load(close_session_, "orvane_fn_method_murmotarnfilter_close_session");
        load(clone_, "orvane_fn_clone_murmotarnfilter");
        load(free_, "orvane_fn_free_murmotarnfilter");
        load(packed_new_, "orvane_packed_fn_constructor_murmotarnfilter_new");
        load(packed_process_, "orvane_packed_fn_method_murmotarnfilter_process");
        load(packed_set_level_, "orvane_packed_fn_method_murmotarnfilter_set_noise_suppression_level");
        load(packed_close_session_, "orvane_packed_fn_method_murmotarnfilter_close_session");
        load(from_bytes_, "orvane_bytebuffer_from_bytes");
        load(alloc_, "orvane_bytebuffer_alloc");
        load(reserve_, "orvane_bytebuffer_reserve");
        load(buffer_free_, "orvane_bytebuffer_free");
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { dlclose(handle_); }

    void* symbol(const char* name) const { return dlsym(handle_, name); }

    template <class F>
    void load(F& function, const char* name) {
        function = reinterpret_cast<F>(symbol(name));
        if (function == nullptr) {
            throw std::runtime_error(std::string("missing export ") + name);
        }
    }

    ByteBuffer buffer(const std::string& bytes) const {
        CallStatus status{};
        const ByteBuffer buffer = from_bytes_(
            {static_cast<std::int32_t>(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data())}, &status);
        if (status.code != 0) {
            throw std::runtime_error("orvane_bytebuffer_from_bytes failed");
        }
        return buffer;
    }

    // Reads and frees a status's error buffer.
    std::string take_error(CallStatus& status) const {
        std::string bytes(reinterpret_cast<const char*>(status.error_buf.data), status.error_buf.len);
        CallStatus free_status{};
        buffer_free_(status.error_buf, &free_status);
        status.error_buf = {};
        return bytes;
    }

    std::uint64_t (*new_)(ByteBuffer, CallStatus*);
    void (*process_)(std::uint64_t, ByteBuffer, ByteBuffer, CallStatus*);
    void (*set_level_)(std::uint64_t, float, CallStatus*);
    void (*close_session_)(std::uint64_t, CallStatus*);
    std::uint64_t (*clone_)(std::uint64_t, CallStatus*);
    void (*free_)(std::uint64_t, CallStatus*);
    void (*packed_new_)(const void*, void*);
    void (*packed_process_)(const void*, void*);
    void (*packed_set_level_)(const void*, void*);
    void (*packed_close_session_)(const void*, void*);
    ByteBuffer (*from_bytes_)(CallerBytes, CallStatus*);
    ByteBuffer (*alloc_)(std::uint64_t, CallStatus*);
    ByteBuffer (*reserve_)(ByteBuffer, std::uint64_t, CallStatus*);
    void (*buffer_free_)(ByteBuffer, CallStatus*);

private:
    void* handle_;
};

inline void put_big_endian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// MurmoTarnFilterSettings: mode 1 voice isolation, 2 noise cancellation.
inline std::string settings_bytes(std::int32_t mode, std::uint32_t rate, std::uint8_t duration, float level) {
    std::string out;
    put_big_endian(out, static_cast<std::uint32_t>(mode), 4);
    put_big_endian(out, rate, 4);
    put_big_endian(out, duration, 1);
    put_big_endian(out, std::bit_cast<std::uint32_t>(level), 4);
    return out;
}

// NativeInt16BufferMut.
inline std::string samples_bytes(const void* ptr, std::uint64_t len) {
    std::string out;
    put_big_endian(out, reinterpret_cast<std::uintptr_t>(ptr), 8);
    put_big_endian(out, len, 8);
    return out;
}

// A lowered FilterError: its variant number and its text.
struct LoweredError {
    std::int32_t variant;
    std::string text;
};

inline LoweredError read_filter_error(const std::string& bytes) {
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            v = (v << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
        }
        return v;
    };
    const std::uint32_t length = be32(4);
    if (bytes.size() != 8 + length) {
        throw std::runtime_error("malformed FilterError");
    }
    return {static_cast<std::int32_t>(be32(0)), bytes.substr(8)};
}

}  // namespace orvane_host
