#pragma once

#include <optional>
#include <string_view>

#include "murmo-audio-sdk-sys/SdkError.h"
#include "sdk/MurmoApi.h"

namespace murmo_audio_sdk_sys {

// Starts the engine (murmoGlobalInit). A working path that is not valid UTF-8
// is passed as empty. Returns the mapped status: nullopt on success.
std::optional<SdkError> global_init(std::optional<std::string_view> working_path, MurmoLogCallback callback,
                                    MurmoLogLevel level);

// Stops the engine (murmoGlobalDestroy).
std::optional<SdkError> global_destroy();

}  // namespace murmo_audio_sdk_sys
