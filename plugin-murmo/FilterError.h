#pragma once

#include <cstdint>
#include <string>

#include "murmo-audio-sdk-sys/SdkError.h"

namespace plugins_murmo {

// The error of every filter operation. Exactly the fields of its variant are
// meaningful.
struct FilterError {
    enum class Variant : std::int32_t { Sdk = 1, UnsupportedSampleRate, UnsupportedFrameDuration, FrameSizeMismatch };

    Variant variant;
    murmo_audio_sdk_sys::SdkError sdk_error = murmo_audio_sdk_sys::SdkError::Unknown;
    std::uint32_t sample_rate = 0;
    std::uint8_t frame_duration_ms = 0;
    std::uint64_t expected = 0;
    std::uint64_t got = 0;

    static FilterError sdk(murmo_audio_sdk_sys::SdkError error) { return {Variant::Sdk, error}; }
    static FilterError unsupported_sample_rate(std::uint32_t rate) {
        return {Variant::UnsupportedSampleRate, {}, rate};
    }
    static FilterError unsupported_frame_duration(std::uint8_t duration) {
        return {Variant::UnsupportedFrameDuration, {}, 0, duration};
    }
    static FilterError frame_size_mismatch(std::uint64_t expected, std::uint64_t got) {
        return {Variant::FrameSizeMismatch, {}, 0, 0, expected, got};
    }

    // The variant's number as the host sees it, 1 to 4.
    std::int32_t variant_number() const { return static_cast<std::int32_t>(variant); }

    std::string text() const;
};

}  // namespace plugins_murmo
