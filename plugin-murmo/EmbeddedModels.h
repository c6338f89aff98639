#pragma once

#include <cstddef>
#include <cstdint>

namespace plugins_murmo {

// A model container in the library's read-only data.
struct ModelBytes {
    const std::uint8_t* data;
    std::size_t size;
};

ModelBytes voice_isolation_container();
ModelBytes noise_cancellation_container();

}  // namespace plugins_murmo
