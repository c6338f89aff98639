#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Murmo::AudioSdk {

// One model: its container in memory (blob with a non-zero blobSize) or, when
// there is none, the container file at path.
struct ModelSource {
    std::wstring path;
    const std::uint8_t* blob = nullptr;
    std::size_t blobSize = 0;
};

// What Nc::create builds a session from.
struct NcSettings {
    std::int32_t inputSampleRate = 0;
    std::int32_t inputFrameDuration = 0;
    std::int32_t outputSampleRate = 0;
    bool withStats = false;
    std::optional<ModelSource> ncModel;
    std::optional<ModelSource> ringtoneModel;
};

}  // namespace Murmo::AudioSdk
