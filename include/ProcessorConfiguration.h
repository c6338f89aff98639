#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace MURMO::Audio::NoiseCancellation {

// A processor loads its container from memory when both modelBlob and
// modelBlobSize are set, and from modelPath otherwise.
struct Configuration {
    std::int32_t outputSampleRate = 0;
    std::wstring modelPath;
    const std::uint8_t* modelBlob = nullptr;
    std::size_t modelBlobSize = 0;
};

}  // namespace MURMO::Audio::NoiseCancellation

namespace MURMO::Audio::RTExclusiveNC {

struct Configuration {
    std::int32_t outputSampleRate = 0;
    float ringtoneThreshold = 0.0f;
    std::wstring ringtoneModelPath;
    std::wstring ncModelPath;
    const std::uint8_t* ringtoneModelBlob = nullptr;
    std::size_t ringtoneModelBlobSize = 0;
    const std::uint8_t* ncModelBlob = nullptr;
    std::size_t ncModelBlobSize = 0;
};

}  // namespace MURMO::Audio::RTExclusiveNC
