/*
 * Rejects a stream format whose frame duration or sample rate is not in a fixed list, throwing a
 * configuration exception.
 */
#include "include/StreamDescriptor.h"

#include "common/ZvoException.h"

#include <algorithm>
#include <array>

namespace MURMO::Audio {

void validateStreamDescriptor(const StreamDescriptor& descriptor) {
    constexpr std::array<std::int32_t, 6> durations{10, 15, 20, 30, 32, 40};
    constexpr std::array<std::int32_t, 9> rates{8000, 12000, 16000, 24000, 32000, 44100, 48000, 88200, 96000};
    // {20, 16000} passes both checks, while {25, 16000} throws on the duration before the rate is
    // looked at.
    if (std::find(durations.begin(), durations.end(), descriptor.frameDurationMs) == durations.end()) {
        throw COMMON::ZvoInvalidConfigurationException("Wrong input frame duration.");
    }
    if (std::find(rates.begin(), rates.end(), descriptor.sampleRate) == rates.end()) {
        throw COMMON::ZvoInvalidConfigurationException("Wrong input sampling rate.");
    }
}

}  // namespace MURMO::Audio
