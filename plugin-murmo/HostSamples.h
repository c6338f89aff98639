#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace plugins_murmo {

// A host's int16 sample buffer, valid for one call. The address may have any
// alignment, so samples are only ever copied in and out with memcpy; the
// byte size len * 2 has been checked not to overflow. An empty buffer may
// have a null address, which the copies then never touch.
struct HostSamples {
    void* ptr;
    std::size_t len;

    void read(std::int16_t* destination) const {
        if (len != 0) {
            std::memcpy(destination, ptr, len * sizeof(std::int16_t));
        }
    }
    void write(const std::int16_t* source) const {
        if (len != 0) {
            std::memcpy(ptr, source, len * sizeof(std::int16_t));
        }
    }
};

}  // namespace plugins_murmo
