/*
 * Pins the frame-size helpers: samples per frame from a duration and a rate, the start delay for
 * pairs of stream and working frame lengths, and the full FrameSizes record built for a stream.
 */
#include "frame_processors/FrameSize.h"

#include <gtest/gtest.h>

using namespace MURMO::Audio::NoiseCancellation;

// Samples are duration times rate over 1000, truncated: for example, 15 ms at 44100 is 661.5,
// which gives 661.
TEST(FrameSize, SamplesPerFrameTruncate) {
    EXPECT_EQ(calcFrameSize(10, 44100), 441u);
    EXPECT_EQ(calcFrameSize(32, 48000), 1536u);
    EXPECT_EQ(calcFrameSize(15, 44100), 661u);
    EXPECT_EQ(calcFrameSize(30, 32000), 960u);
}

TEST(FrameSize, StartDelayTable) {
    const struct {
        std::size_t streamMs, workingMs, rate, expected;
    } cases[] = {
        {10, 30, 32000, 800}, {20, 30, 32000, 800}, {40, 30, 32000, 800}, {15, 30, 32000, 480},
        {30, 30, 32000, 480}, {32, 30, 32000, 928}, {10, 20, 16000, 160}, {32, 20, 16000, 288},
        {15, 32, 48000, 1344}, {32, 32, 48000, 768}, {10, 25, 32000, 0}, {25, 30, 32000, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(calcOutputDelay(c.streamMs, c.workingMs, c.rate), c.expected)
            << c.streamMs << " " << c.workingMs << " " << c.rate;
    }
}

TEST(FrameSize, StreamFrameSizesTakeEachSideFromItsRate) {
    // A 15 ms stream at 44.1 kHz cleaned in 30 ms frames at 32 kHz, put out at 48 kHz.
    const FrameSizes sizes = streamFrameSizes(15, 44100, 30, 32000, 48000);
    EXPECT_EQ(sizes.inputSampleRate, 44100u);
    EXPECT_EQ(sizes.inputFrameSamples, 661u);
    EXPECT_EQ(sizes.inputFrameDurationMs, 15u);
    EXPECT_EQ(sizes.workingSampleRate, 32000u);
    EXPECT_EQ(sizes.workingFrameSamples, 960u);
    EXPECT_EQ(sizes.workingFrameDurationMs, 30u);
    EXPECT_EQ(sizes.outputSampleRate, 48000u);
    EXPECT_EQ(sizes.outputFrameSamples, 720u);
    EXPECT_EQ(sizes.outputFrameDurationMs, 15u);
    EXPECT_EQ(sizes.workingSamplesPerInputFrame, 480u);
    EXPECT_EQ(sizes.startDelaySamples, 480u);

    // A detector's own sizes: the working side alone.
    const FrameSizes detector = streamFrameSizes(0, 0, 20, 16000, 0);
    EXPECT_EQ(detector.workingFrameSamples, 320u);
    // All four values are unsigned, so a sum of zero shows that each one is zero.
    EXPECT_EQ(detector.inputFrameSamples + detector.outputFrameSamples + detector.workingSamplesPerInputFrame +
                  detector.startDelaySamples,
              0u);
}
