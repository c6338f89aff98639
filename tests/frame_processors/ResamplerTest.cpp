/*
 * Checks Resampler built as (input rate, output rate, channel, quality): equal rates copy the
 * input unchanged and skip the quality and channel checks. Otherwise quality 7 or -1 and channel 2
 * are refused with exact messages, and 48 kHz frames come out at the 32 kHz working size on every
 * call.
 */
#include "common/ZvoException.h"
#include "frame_processors/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MURMO::Audio::NoiseCancellation;
using MURMO::COMMON::ZvoInvalidParameterException;

TEST(Resampler, EqualRatesPassThrough) {
    Resampler resampler(32000, 32000, 0, 2);
    const std::vector<float> in{1.0f, -2.0f, 3.5f};
    std::vector<float> out;
    resampler.resample(in, out);
    EXPECT_EQ(out, in);
}

TEST(Resampler, RefusesQualityAndChannelOutOfRange) {
    const struct {
        int channel, quality;
        const char* text;
    } cases[] = {{0, 7, "Invalid resampler quality selected"},
                 {0, -1, "Invalid resampler quality selected"},
                 {2, 2, "Invalid resampler channel selected"}};
    // Each case must throw ZvoInvalidParameterException with exactly the listed text, and reaching
    // ADD_FAILURE means nothing was thrown.
    for (const auto& c : cases) {
        try {
            Resampler(48000, 32000, c.channel, c.quality);
            ADD_FAILURE() << c.text;
        } catch (const ZvoInvalidParameterException& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    EXPECT_NO_THROW(Resampler(32000, 32000, 5, 9));  // no converter, nothing to check
}

TEST(Resampler, ConvertsFramesToTheWorkingRate) {
    Resampler down(48000, 32000, 0, 2);
    std::vector<float> frame(480);
    std::vector<float> out;
    // Twenty consecutive frames continue one sine. Each 480-sample frame at 48 kHz must give 480 ×
    // 32000 / 48000 = 320 samples, the first call included.
    for (int call = 0; call < 20; ++call) {
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = 1000.0f * std::sin(0.05f * static_cast<float>(call * 480 + i));
        }
        down.resample(frame, out);
        EXPECT_EQ(out.size(), 320u);
    }
}
