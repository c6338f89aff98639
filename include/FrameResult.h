#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// Frame classes reported with every result.
enum FrameClass : std::uint32_t { kFrameUnknown = 0, kFrameVoice = 1, kFrameNoise = 2 };

// One cleaned frame and, unless the frame skipped statistics, its statistics.
template <typename T>
struct FrameResult {
    std::uint8_t voiceLevel = 0;
    std::uint8_t noiseLevel = 0;
    std::uint32_t frameClass = kFrameUnknown;
    std::uint32_t talkTimeMs = 0;
    std::array<std::uint32_t, 4> noiseBucketTimeMs{};
    std::uint32_t voiceTimeMs = 0;
    std::uint32_t noiseTimeMs = 0;
    std::uint32_t unknownTimeMs = 0;
    std::vector<T> samples;
};

template <typename T>
class ResultHandlerWithStats {
public:
    using value_type = FrameResult<T>;
    virtual void operator()(value_type& result) = 0;
    virtual ~ResultHandlerWithStats() = default;
};

}  // namespace MURMO::Audio::NoiseCancellation
