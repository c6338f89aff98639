#include "frame_processors/FrameSize.h"

#include <gtest/gtest.h>

using namespace MURMO::Audio::NoiseCancellation;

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
