/*
 * runFrame drives NvStatsCalculator the way one stream frame does: it resets values and sums, sets
 * the voice and noise energies, accumulates one hop, sets the probability and updates, publishing
 * only when flush is set. energyForLevel inverts the level mapping, so tests can state levels
 * directly; energy 0.5 maps to level 100. The constructor argument is the time each frame adds: 10
 * gives 10 ms per voice frame.
 */
#include "frame_processors/NvStatsCalculator.h"

#include <gtest/gtest.h>

#include <cmath>

using MURMO::Audio::NoiseCancellation::NvStats::NvStatsCalculator;

namespace {

// Energy whose level (span 15, ref 0.5) is the given value.
double energyForLevel(double level) { return (std::pow(10.0, level / 15.0) - 1.0) / ((std::pow(10.0, 100.0 / 15.0) - 1.0) / 0.5); }

// One stream frame with one hop of the given energies and probability.
void runFrame(NvStatsCalculator& stats, double voiceEnergy, double noiseEnergy, double probability, bool flush) {
    stats.resetFrameValues();
    stats.resetSums();
    stats.frameValues()[NvStatsCalculator::kVoice] = voiceEnergy;
    stats.frameValues()[NvStatsCalculator::kNoise] = noiseEnergy;
    // The energies are set before accumulateHop and the probability after it, which keeps the
    // order one hop of a stream frame follows.
    stats.accumulateHop();
    stats.frameValues()[NvStatsCalculator::kProbability] = probability;
    stats.update(flush);
}

}  // namespace

TEST(NvStatsCalculator, LevelsAndClassTimesPerFrame) {
    NvStatsCalculator stats(10);
    runFrame(stats, 0.5, 0.0, 0.9, true);
    auto snap = stats.snapshot();
    EXPECT_EQ(snap.voiceLevel, 100.0);
    EXPECT_EQ(snap.noiseLevel, 0.0);
    EXPECT_EQ(snap.published.voiceTimeMs, 10u);
    // Probability 0.9 counts as voice, 0.5 and 0.0 count as noise, and -1 counts as unknown,
    // giving 10, 20 and 10 ms.
    runFrame(stats, 0.0, 0.0, 0.5, true);
    runFrame(stats, 0.0, 0.0, 0.0, true);
    runFrame(stats, 0.0, 0.0, -1.0, true);
    snap = stats.snapshot();
    EXPECT_EQ(snap.published.voiceTimeMs, 10u);
    EXPECT_EQ(snap.published.noiseTimeMs, 20u);
    EXPECT_EQ(snap.published.unknownTimeMs, 10u);
}

TEST(NvStatsCalculator, NoiseBucketsByTruncatedWindowMean) {
    const struct {
        double meanLevel;
        std::size_t bucket;
    } cases[] = {{2.9, 0}, {25.99, 1}, {50.5, 2}, {51.0, 3}};
    for (const auto& c : cases) {
        NvStatsCalculator stats(10);
        for (int frame = 0; frame < 20; ++frame) runFrame(stats, 0.0, energyForLevel(c.meanLevel), -1.0, true);
        const auto buckets = stats.snapshot().published.noiseBucketTimeMs;
        for (std::size_t b = 0; b < 4; ++b) {
            EXPECT_EQ(buckets[b], b == c.bucket ? 200u : 0u) << c.meanLevel << " bucket " << b;
        }
    }
}

TEST(NvStatsCalculator, TalkTimeWithHangover) {
    NvStatsCalculator stats(10);
    // Each call adds one 200 ms window and returns the running talk time.
    const auto window = [&](double voiceLevel) {
        for (int frame = 0; frame < 20; ++frame) runFrame(stats, energyForLevel(voiceLevel), 0.0, -1.0, true);
        return stats.snapshot().published.talkTimeMs;
    };
    EXPECT_EQ(window(10), 0u);   // quiet before any talk: counts hangover, adds nothing
    EXPECT_EQ(window(40), 200u);  // talk
    EXPECT_EQ(window(10), 400u);  // four quiet windows still count
    EXPECT_EQ(window(10), 600u);
    EXPECT_EQ(window(10), 800u);
    EXPECT_EQ(window(10), 1000u);
    EXPECT_EQ(window(10), 1000u);  // the fifth does not
    // After the hangover has run out, a window at the inclusive threshold adds 200 again.
    EXPECT_EQ(window(36), 1200u);  // threshold is inclusive
}

TEST(NvStatsCalculator, PublishesOnlyOnFlushAndRepeatsSumsWithoutHops) {
    NvStatsCalculator stats(20);
    runFrame(stats, 0.0, 0.0, 0.9, false);
    EXPECT_EQ(stats.snapshot().published.voiceTimeMs, 0u);
    runFrame(stats, 0.0, 0.0, 0.9, true);
    // Nothing is published until a flush. The flush then publishes both frames: 2 × 20 ms = 40.
    EXPECT_EQ(stats.snapshot().published.voiceTimeMs, 40u);

    // A frame without hops keeps the previous sums and so repeats its levels.
    runFrame(stats, 1e-3, 0.0, 0.9, false);
    const double level = stats.snapshot().voiceLevel;
    stats.resetFrameValues();
    stats.update(false);
    EXPECT_EQ(stats.snapshot().voiceLevel, level);
}
