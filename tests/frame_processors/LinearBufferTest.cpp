/*
 * LinearBuffer keeps its unread samples contiguous from the read position. An append that does not
 * fit behind the data first moves the unread samples to the front. Appends and consumes that
 * cannot be met throw assertions and leave the data as it was.
 */
#include "common/Assert.h"
#include "frame_processors/LinearBuffer.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace MURMO::Audio::NoiseCancellation;

TEST(LinearBuffer, AppendsReadsAndCompactsWhenTailIsShort) {
    LinearBuffer buffer(9);  // room for 10
    EXPECT_EQ(buffer.capacity(), 10u);
    std::vector<float> ramp(6);
    std::iota(ramp.begin(), ramp.end(), 1.0f);
    buffer.append(ramp);
    // After six samples are appended and four consumed, the read position is 4 and samples 5 and 6
    // remain unread.
    buffer.consume(4);
    EXPECT_EQ(buffer.size(), 2u);
    buffer.appendZeros(3);
    EXPECT_EQ(buffer.readPosition(), 4u);  // still fits behind the data
    buffer.append(ramp.data(), 4);         // 2 left at the tail: compacts first
    EXPECT_EQ(buffer.readPosition(), 0u);
    const std::vector<float> unread(buffer.readData(), buffer.readData() + buffer.size());
    EXPECT_EQ(unread, (std::vector<float>{5, 6, 0, 0, 0, 1, 2, 3, 4}));
}

TEST(LinearBuffer, RefusesAppendThatCannotFitAndKeepsData) {
    LinearBuffer buffer(4);
    buffer.append(std::vector<float>{1, 2, 3});
    // Three more samples do not fit beside the three held, so the append throws and all three stay
    // readable.
    EXPECT_THROW(buffer.appendZeros(3), MURMO::COMMON::ZvoAssertException);
    EXPECT_EQ(buffer.size(), 3u);
    EXPECT_EQ(buffer.readData()[2], 3.0f);
    // Consuming four samples when only three are unread also throws.
    EXPECT_THROW(buffer.consume(4), MURMO::COMMON::ZvoAssertException);
}
