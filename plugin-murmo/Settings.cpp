/*
 * Maps host settings to engine indices and normalises the suppression level. Any rate or duration
 * outside the listed values yields nullopt, which NoiseFilter::create turns into an error before
 * taking an engine reference.
 */
#include "plugin-murmo/Settings.h"

#include <cmath>

namespace plugins_murmo {

using murmo_audio_sdk_sys::FrameDuration;
using murmo_audio_sdk_sys::SampleRate;

std::optional<SampleRate> sample_rate_index(std::uint32_t sample_rate) {
    switch (sample_rate) {
        case 8000: return SampleRate::Hz8000;
        case 16000: return SampleRate::Hz16000;
        case 24000: return SampleRate::Hz24000;
        case 32000: return SampleRate::Hz32000;
        case 44100: return SampleRate::Hz44100;
        case 48000: return SampleRate::Hz48000;
        default: return std::nullopt;
    }
}

// Durations are whole milliseconds, so 25 ms, for instance, gives nullopt.
std::optional<FrameDuration> frame_duration_index(std::uint8_t frame_duration_ms) {
    switch (frame_duration_ms) {
        case 10: return FrameDuration::Ms10;
        case 15: return FrameDuration::Ms15;
        case 20: return FrameDuration::Ms20;
        case 30: return FrameDuration::Ms30;
        case 32: return FrameDuration::Ms32;
        default: return std::nullopt;
    }
}

// fmin(250, 100) gives 100; fmin(-5, 100) keeps -5, because only the upper bound is applied here.
float stored_level(float level) { return std::isnan(level) ? 100.0f : std::fmin(level, 100.0f); }

}  // namespace plugins_murmo
