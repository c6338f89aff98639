#pragma once

#include <optional>
#include <string_view>

namespace murmo_audio_sdk_sys {

enum class SdkError { Unknown, Internal, InvalidInput, InvalidPath, SessionCreationFailed, InvalidSampleType };

std::string_view sdk_error_text(SdkError error);

// The engine's status code as a result: 0 is success, 1..3 an error. The C
// functions return no other code; any other is read as Unknown.
std::optional<SdkError> sdk_error_from_status(int status);

}  // namespace murmo_audio_sdk_sys
