/*
 * Reports export failures into the host's CallStatus and wraps argument-conversion errors with the
 * argument's name.
 */
#include "plugin-murmo-ffi/CallGuard.h"

#include <stdexcept>

namespace orvane {

void write_failure(CallStatus* status, std::int8_t code, std::string_view message) noexcept {
    if (status == nullptr) {
        return;
    }
    status->code = code;
    try {
        // If byte_buffer_from throws (text over the size limit, or out of memory), the code is
        // already set and error_buf keeps its previous value.
        status->error_buf = byte_buffer_from(message);
    } catch (...) {
        return;
    }
}

std::runtime_error lift_failure(std::string_view argument, const std::exception& cause) {
    return std::runtime_error("Failed to convert arg '" + std::string(argument) + "':\n" + cause.what());
}

}  // namespace orvane
