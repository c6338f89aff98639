#pragma once

#include <array>
#include <cstdint>

namespace MURMO::Audio::NoiseCancellation::NvStats {

// Running totals in milliseconds.
struct CumulativeStats {
    std::uint32_t talkTimeMs = 0;
    std::array<std::uint32_t, 4> noiseBucketTimeMs{};  // window mean noise <= 2, <= 25, <= 50, above
    std::uint32_t voiceTimeMs = 0;
    std::uint32_t noiseTimeMs = 0;
    std::uint32_t unknownTimeMs = 0;
};

// What a pipeline reports after each frame: this frame's voice level, noise
// level and speech probability, and the totals as last published.
struct StatsSnapshot {
    double voiceLevel = 0.0;
    double noiseLevel = 0.0;
    double speechProbability = 0.0;
    CumulativeStats published;
};

// Turns per-hop voice and noise energies into levels (0..100), talk time,
// noise-bucket times and class times, one update per stream frame.
class NvStatsCalculator {
public:
    // Indices into frameValues() and frameSums().
    enum Value : std::size_t { kVoice = 0, kNoise = 1, kProbability = 2 };

    explicit NvStatsCalculator(std::uint64_t frameDurationMs);

    void resetFrameValues() { values.fill(0.0); }
    void resetSums() { sums.fill(0.0); }
    std::array<double, 3>& frameValues() { return values; }
    const std::array<double, 3>& frameValues() const { return values; }
    std::array<double, 3>& frameSums() { return sums; }
    void accumulateHop();

    // End of a stream frame; flush publishes the cumulative times.
    void update(bool flush);

    StatsSnapshot snapshot() const { return {values[kVoice], values[kNoise], values[kProbability], published}; }

private:
    static constexpr std::uint64_t windowFrames = 20;
    static constexpr std::uint64_t talkThreshold = 36;
    static constexpr std::uint64_t hangoverWindows = 4;
    static constexpr std::array<std::uint64_t, 3> bucketLimits{2, 25, 50};

    double noiseLevelSum = 0.0;
    std::uint64_t noiseFrameCount = 0;
    double voiceLevelSum = 0.0;
    std::uint64_t voiceFrameCount = 0;
    std::uint64_t hangoverCount = 0;
    CumulativeStats cumulative;
    std::array<double, 3> values{};
    CumulativeStats published;
    std::array<double, 3> sums{};
    std::uint64_t frameDurationMs;
};

}  // namespace MURMO::Audio::NoiseCancellation::NvStats
