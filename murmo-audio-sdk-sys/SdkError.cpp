/*
 * Turns SdkError values into fixed messages and engine status codes into an optional SdkError.
 * Status 0 is success; 2 and 3 map to Internal and InvalidInput, and any other, including 1,
 * becomes Unknown.
 */
#include "murmo-audio-sdk-sys/SdkError.h"

namespace murmo_audio_sdk_sys {

std::string_view sdk_error_text(SdkError error) {
    switch (error) {
        case SdkError::Unknown: return "Unknown error occurred";
        case SdkError::Internal: return "Internal error occurred";
        case SdkError::InvalidInput: return "Invalid input provided";
        case SdkError::InvalidPath: return "Invalid path provided";
        case SdkError::SessionCreationFailed: return "Failed to create NC session";
        case SdkError::InvalidSampleType: return "Invalid sample type";
    }
    // Reached only for a value outside the enumerators, such as an integer cast to SdkError.
    return "Unknown error occurred";
}

std::optional<SdkError> sdk_error_from_status(int status) {
    switch (status) {
        case 0: return std::nullopt;
        case 2: return SdkError::Internal;
        case 3: return SdkError::InvalidInput;
        default: return SdkError::Unknown;
    }
}

}  // namespace murmo_audio_sdk_sys
