/*
 * Checks ResamplerLibresample. A 16 to 32 kHz sine matches the analytic signal once its start-up
 * delay is skipped. Quality levels map onto two library settings, and levels out of range throw.
 * Zero rates and a ratio of 257 are refused, and equal rates copy. Reset makes the next call pad
 * like the first call. The pointer form checks its buffers. Every rate and frame length the engine
 * uses gives exactly one frame out per frame in, in both directions, over ten thousand calls.
 */
#include "dsp/ResamplerLibresample.h"

#include "common/ZvoException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace MURMO::DSP;
using MURMO::COMMON::ZvoException;
using MURMO::COMMON::ZvoInvalidParameterException;
using ::testing::HasSubstr;

namespace {

// getQualityAsInt maps this level to setting 1.
constexpr int kHighQuality = 2;

// Samples the sine at absolute indices first through first + count - 1, so consecutive frames join
// into one continuous wave.
std::vector<float> sineFrame(std::size_t first, std::size_t count, double frequency, double rate, double amplitude) {
    std::vector<float> frame(count);
    for (std::size_t i = 0; i < count; ++i) {
        frame[i] = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(first + i) / rate));
    }
    return frame;
}

// Samples per frame the way the engine counts them: trunc(rate * ms / 1000).
std::size_t frameSamples(std::size_t rate, std::size_t ms) {
    // For 44100 Hz at 15 ms, 661500 / 1000 = 661.5, truncated to 661; at 10 ms it gives exactly
    // 441.
    return static_cast<std::size_t>(static_cast<double>(rate * ms) / 1000.0);
}

struct CountPair {
    std::size_t rate;
    std::size_t ms;
};

// Names each parameter by its rate and frame length in gtest failure messages.
void PrintTo(const CountPair& pair, std::ostream* os) { *os << pair.rate << " Hz, " << pair.ms << " ms"; }

class ResamplerCountTest : public ::testing::TestWithParam<CountPair> {};

// Six rates times five frame lengths give 30 pairs.
std::vector<CountPair> engineCountPairs() {
    std::vector<CountPair> pairs;
    for (std::size_t rate : {8000, 16000, 24000, 32000, 44100, 48000}) {
        for (std::size_t ms : {10, 15, 20, 30, 32}) {
            pairs.push_back({rate, ms});
        }
    }
    return pairs;
}

}  // namespace

TEST(ResamplerLibresampleTest, SineUpsampledFollowsTheAnalyticSignalAfterItsDelay) {
    constexpr double kFrequency = 1000.0;
    constexpr double kAmplitude = 10000.0;
    constexpr std::size_t kIn = 160;
    constexpr std::size_t kOut = 320;
    ResamplerLibresample resampler(16000, 32000, 1, kHighQuality);
    EXPECT_TRUE(resampler.isResamplingNeeded());

    std::vector<float> output;
    std::vector<float> out;
    int delay = 0;
    for (std::size_t call = 0; call < 40; ++call) {
        const int produced = resampler.process(sineFrame(call * kIn, kIn, kFrequency, 16000.0, kAmplitude), out);
        ASSERT_GT(produced, 0);
        ASSERT_EQ(out.size(), kOut);
        if (call == 0) {
            // If the first call produces 300 of its 320 samples, delay is 21, out[0] through
            // out[20] must be zero, and later output[j] is compared with the analytic sine at j -
            // 21.
            delay = static_cast<int>(kOut) - produced + 1;
            ASSERT_GT(delay, 0);
            for (int i = 0; i < delay; ++i) {
                EXPECT_EQ(out[i], 0.0f) << i;
            }
        }
        output.insert(output.end(), out.begin(), out.end());
    }
    const std::vector<float> expected =
        sineFrame(0, output.size() - static_cast<std::size_t>(delay), kFrequency, 32000.0, kAmplitude);
    double worst = 0.0;
    // The first 200 samples after the delay are left out of the comparison; the limit is 0.1 % of
    // the amplitude, 10.
    for (std::size_t j = static_cast<std::size_t>(delay) + 200; j < output.size(); ++j) {
        worst = std::max(worst, std::abs(static_cast<double>(output[j]) - expected[j - delay]));
    }
    EXPECT_LT(worst, 1e-3 * kAmplitude);
}

TEST(ResamplerLibresampleTest, QualityMapsToLibresampleSettings) {
    ResamplerLibresample resampler(16000, 32000, 1, kHighQuality);
    // Levels 0 and 1 map to setting 0, and levels 2 through 4 map to setting 1.
    EXPECT_EQ(resampler.getQualityAsInt(0), 0);
    EXPECT_EQ(resampler.getQualityAsInt(1), 0);
    EXPECT_EQ(resampler.getQualityAsInt(2), 1);
    EXPECT_EQ(resampler.getQualityAsInt(3), 1);
    EXPECT_EQ(resampler.getQualityAsInt(4), 1);
    // The level is mapped during construction, so a bad level throws from the constructor with
    // getQualityAsInt named as the function.
    for (int quality : {5, -1}) {
        try {
            ResamplerLibresample refused(16000, 32000, 1, quality);
            ADD_FAILURE() << "quality " << quality << " accepted";
        } catch (const ZvoException& e) {
            EXPECT_THAT(e.what(), HasSubstr("\nFunction: getQualityAsInt\nMessage: Invalid resampler quality"));
        }
    }
}

TEST(ResamplerLibresampleTest, RefusesRatesLibresampleCannotServe) {
    const std::pair<std::size_t, std::size_t> rates[] = {
        {0, 32000}, {32000, 0}, {8000, 8000 * 257}, {8000 * 257, 8000}};
    for (const auto& [inRate, outRate] : rates) {
        EXPECT_THROW(ResamplerLibresample(inRate, outRate, 1, kHighQuality), ZvoInvalidParameterException)
            << inRate << " -> " << outRate;
    }
}

TEST(ResamplerLibresampleTest, EqualRatesCopy) {
    ResamplerLibresample resampler(32000, 32000, 1, kHighQuality);
    EXPECT_FALSE(resampler.isResamplingNeeded());
    std::vector<float> frame{1.0f, -2.0f, 3.0f};
    std::vector<float> out;
    EXPECT_EQ(resampler.process(frame, out), 3);
    EXPECT_EQ(out, frame);
    // Even with the same vector given as input and output, the frame comes back unchanged.
    EXPECT_EQ(resampler.process(frame, frame), 3);
    EXPECT_EQ(frame, (std::vector<float>{1.0f, -2.0f, 3.0f}));
}

TEST(ResamplerLibresampleTest, ResetPadsTheNextCallLikeTheFirst) {
    const std::vector<float> frame = sineFrame(0, 480, 440.0, 48000.0, 8000.0);
    ResamplerLibresample fresh(48000, 32000, 1, kHighQuality);
    std::vector<float> first;
    const int firstProduced = fresh.process(frame, first);

    ResamplerLibresample used(48000, 32000, 1, kHighQuality);
    std::vector<float> out;
    for (int call = 0; call < 5; ++call) {
        used.process(sineFrame(480 * call, 480, 440.0, 48000.0, 8000.0), out);
    }
    EXPECT_TRUE(used.reset());
    // After five calls of history, reset must make the output identical to a fresh resampler's
    // first call, including the zero at its front; 480 samples at 48 kHz become 320 at 32 kHz.
    EXPECT_EQ(used.process(frame, out), firstProduced);
    EXPECT_EQ(out, first);
    EXPECT_EQ(out.size(), 320u);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(ResamplerLibresampleTest, PointerFormRefusesBadBuffers) {
    ResamplerLibresample resampler(16000, 32000, 1, kHighQuality);
    std::vector<float> in(160);
    std::vector<float> out(320);
    // Negative lengths, and null pointers with nonzero lengths, throw; null pointers with zero
    // lengths do nothing and return 0.
    EXPECT_THROW(resampler.process(in.data(), -1, out.data(), 320), ZvoInvalidParameterException);
    EXPECT_THROW(resampler.process(in.data(), 160, out.data(), -1), ZvoInvalidParameterException);
    EXPECT_THROW(resampler.process(nullptr, 160, out.data(), 320), ZvoInvalidParameterException);
    EXPECT_THROW(resampler.process(in.data(), 160, nullptr, 320), ZvoInvalidParameterException);
    EXPECT_EQ(resampler.process(nullptr, 0, nullptr, 0), 0);
    EXPECT_GT(resampler.process(in.data(), 160, out.data(), 320), 0);
}

TEST_P(ResamplerCountTest, EveryCallReturnsTheFrameCountBothWays) {
    constexpr std::size_t kWorkingRate = 32000;
    constexpr int kCalls = 10000;
    // The rates are given as frame sizes, so each converter maps exactly stream samples to working
    // samples per call: 44100 Hz at 15 ms becomes 661 to 480.
    const std::size_t stream = frameSamples(GetParam().rate, GetParam().ms);
    const std::size_t working = frameSamples(kWorkingRate, GetParam().ms);
    ResamplerLibresample in(stream, working, 1, kHighQuality);
    ResamplerLibresample out(working, stream, 1, kHighQuality);
    std::vector<float> streamFrame(stream, 1000.0f);
    std::vector<float> workingFrame;
    std::vector<float> back;
    for (int call = 0; call < kCalls; ++call) {
        // ASSERT stops at the first call whose frame size drifts, and the message names that call.
        ASSERT_GT(in.process(streamFrame, workingFrame), 0) << "call " << call;
        ASSERT_EQ(workingFrame.size(), working) << "call " << call;
        ASSERT_GT(out.process(workingFrame, back), 0) << "call " << call;
        ASSERT_EQ(back.size(), stream) << "call " << call;
    }
}

INSTANTIATE_TEST_SUITE_P(StreamRates, ResamplerCountTest, ::testing::ValuesIn(engineCountPairs()),
                         [](const auto& info) {
                             // Test names read like 44100Hz15ms.
                             return std::to_string(info.param.rate) + "Hz" + std::to_string(info.param.ms) + "ms";
                         });
