#pragma once

#include <array>
#include <cstdint>

namespace murmo_audio_sdk_sys {

// Sample rates the engine accepts, by index.
enum class SampleRate : std::uint8_t { Hz8000, Hz16000, Hz24000, Hz32000, Hz44100, Hz48000, Hz88200, Hz96000 };

// Frame durations the engine accepts, by index.
enum class FrameDuration : std::uint8_t { Ms10, Ms15, Ms20, Ms30, Ms32 };

// One table: the eight rates in Hz, then the five durations in ms.
inline constexpr std::array<std::int32_t, 13> kRateAndDurationTable{
    8000, 16000, 24000, 32000, 44100, 48000, 88200, 96000, 10, 15, 20, 30, 32};

constexpr std::int32_t hz_of(SampleRate rate) { return kRateAndDurationTable[static_cast<std::size_t>(rate)]; }

constexpr std::int32_t ms_of(FrameDuration duration) {
    return kRateAndDurationTable[8 + static_cast<std::size_t>(duration)];
}

enum class SampleType : std::uint8_t { Int16, Float };

}  // namespace murmo_audio_sdk_sys
