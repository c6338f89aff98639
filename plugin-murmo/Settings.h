#pragma once

#include <cstdint>
#include <optional>

#include "murmo-audio-sdk-sys/SdkTypes.h"

namespace plugins_murmo {

enum class TarnMode : std::uint8_t { VoiceIsolation, NoiseCancellation };

struct MurmoTarnFilterSettings {
    TarnMode mode;
    std::uint32_t sample_rate;
    std::uint8_t frame_duration_ms;
    float noise_suppression_level;
};

// The engine index of an accepted host rate (8000 to 48000 Hz), or nullopt.
std::optional<murmo_audio_sdk_sys::SampleRate> sample_rate_index(std::uint32_t sample_rate);

// The engine index of an accepted frame duration, or nullopt.
std::optional<murmo_audio_sdk_sys::FrameDuration> frame_duration_index(std::uint8_t frame_duration_ms);

// The level as stored by the constructor and by the setter: at most 100, and
// 100 for NaN; a negative level is kept and raised to 0 when frames run.
float stored_level(float level);

}  // namespace plugins_murmo
