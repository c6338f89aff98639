#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "plugin-murmo-ffi/ByteBuffer.h"
#include "plugin-murmo-ffi/Encoding.h"

namespace orvane {

// Writes a failure into the host's status; when the message cannot be built
// the error buffer is left as it was.
void write_failure(CallStatus* status, std::int8_t code, std::string_view message) noexcept;

// Thrown when an argument buffer cannot be read; its text is the full
// "Failed to convert arg '...':\n..." message.
std::runtime_error lift_failure(std::string_view argument, const std::exception& cause);

// Runs the body of an export. The body returns its value or a FilterError
// (code 1, the lowered error); anything it throws is code 2 with the
// exception's text, or "Unknown panic!". Returns on_failure when the call
// fails.
template <class T, class Body>
T call_guard(CallStatus* status, T on_failure, Body&& body) noexcept {
    try {
        std::variant<T, plugins_murmo::FilterError> result = body();
        if (const auto* error = std::get_if<plugins_murmo::FilterError>(&result)) {
            std::string lowered;
            try {
                lowered = lower_filter_error(*error);
            } catch (...) {
                write_failure(status, kCallUnexpectedError, "Unknown panic!");
                return on_failure;
            }
            write_failure(status, kCallError, lowered);
            return on_failure;
        }
        return std::get<T>(std::move(result));
    } catch (const std::exception& failure) {
        write_failure(status, kCallUnexpectedError, failure.what());
    } catch (...) {
        write_failure(status, kCallUnexpectedError, "Unknown panic!");
    }
    return on_failure;
}

}  // namespace orvane
