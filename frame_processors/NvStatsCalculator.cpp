/*
 * The caller writes each hop's values, adds them to the sums with accumulateHop, and calls update
 * once per stream frame. update turns the summed voice and noise energies into levels and credits
 * the frame's duration to a class. Every 20 frames it credits a window of 20 frame durations to a
 * noise bucket and possibly to talk time. The totals reach snapshot only when update is called
 * with flush.
 */
#include "frame_processors/NvStatsCalculator.h"

#include "frame_processors/EnergyToLevel.h"

namespace MURMO::Audio::NoiseCancellation::NvStats {

namespace {
constexpr int kLevelSpan = 15;
constexpr float kLevelReference = 0.5f;
}  // namespace

NvStatsCalculator::NvStatsCalculator(std::uint64_t frameDurationMs) : frameDurationMs(frameDurationMs) {}

void NvStatsCalculator::accumulateHop() {
    for (std::size_t i = 0; i < values.size(); ++i) sums[i] += values[i];
}

void NvStatsCalculator::update(bool flush) {
    const auto d = static_cast<std::uint32_t>(frameDurationMs);
    const auto window = static_cast<std::uint32_t>(windowFrames * frameDurationMs);

    // Overwrites the voice and noise entries with levels; the probability entry keeps the last
    // value written.
    values[kVoice] = energyToLevel(sums[kVoice], kLevelSpan, kLevelReference);
    values[kNoise] = energyToLevel(sums[kNoise], kLevelSpan, kLevelReference);

    noiseLevelSum += values[kNoise];
    ++noiseFrameCount;

    const double p = values[kProbability];
    // A negative probability counts as unknown, and 0.5 itself counts as noise.
    if (p < 0.0) {
        cumulative.unknownTimeMs += d;
    } else if (p > 0.5) {
        cumulative.voiceTimeMs += d;
    } else {
        cumulative.noiseTimeMs += d;
    }

    if (noiseFrameCount % windowFrames == 0) {
        // The mean is truncated: with 10 ms frames, a mean of 30.7 gives 30, which falls in bucket
        // 2, and that bucket gains 200 ms.
        const auto m = static_cast<std::uint64_t>(noiseLevelSum / windowFrames);
        noiseLevelSum = 0.0;
        std::uint32_t bucket = 3;
        for (std::uint32_t b = 0; b < bucketLimits.size(); ++b) {
            if (m <= bucketLimits[b]) {
                bucket = b;
                break;
            }
        }
        cumulative.noiseBucketTimeMs[bucket] += window;
    }

    voiceLevelSum += values[kVoice];
    ++voiceFrameCount;
    if (voiceFrameCount % windowFrames == 0) {
        const auto v = static_cast<std::uint64_t>(voiceLevelSum / windowFrames);
        voiceLevelSum = 0.0;
        // After a window at or above the threshold, up to four quiet windows still count as talk
        // and the fifth does not. Quiet windows before any talk add nothing.
        if (v >= talkThreshold) {
            hangoverCount = 0;
            cumulative.talkTimeMs += window;
        } else if (hangoverCount < hangoverWindows) {
            ++hangoverCount;
            if (cumulative.talkTimeMs != 0) cumulative.talkTimeMs += window;
        }
    }

    if (flush) published = cumulative;
}

}  // namespace MURMO::Audio::NoiseCancellation::NvStats
