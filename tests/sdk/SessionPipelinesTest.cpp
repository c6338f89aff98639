/*
 * Runs the engine's C session interface end to end inside a test fixture. runSession creates an
 * int16 session from a config, feeds it frames from one signal generator, keeps the input, the
 * output and the per-frame statistics, then destroys the session. The tests compare such runs:
 * output lengths across rates and frame durations, a start delay that shows as leading zeros
 * followed by a delayed copy of the input, clamping of full-scale samples and of out-of-range
 * levels, statistics with and without a record, and ringtone bypass at and above the threshold.
 * Each run opens its own session, so runs with the same config and level can be compared sample
 * for sample.
 */
#include "sdk/MurmoApi.h"
#include "tests/sdk/ApiTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace MURMO::TEST::Engine {
namespace {

using ::testing::IsEmpty;

using SessionPipelines = EngineFixture;

// Runs frames of the signal through a new session and returns all output.
struct SessionRun {
    // Every frame fed, in order. output[i] lines up with input[i] only when the input and output
    // rates are equal.
    std::vector<int16_t> input;
    std::vector<int16_t> output;
    std::vector<NcFrameStats> stats;
};

// The same level is passed with every frame. When withRecord is false, a null statistics pointer
// is passed instead of the record.
SessionRun runSession(const NcSessionConfig& config, int frames, float level = 100.0f, bool withRecord = true,
               double amplitude = 6000.0) {
    SessionRun run;
    const uint64_t handle = murmoCreateNcInt16(&config);
    EXPECT_NE(handle, 0u);
    // Samples per frame are rate times duration over 1000, truncated by integer division: 32000 Hz
    // at 10 ms gives 320, and 44100 Hz at 15 ms gives 661.
    const std::size_t inCount = static_cast<std::size_t>(config.inputSampleRate) * config.inputFrameDuration / 1000;
    // The output count uses the output rate with the input frame duration: 24000 Hz input at 10 ms
    // with 88200 Hz output gives 240 samples in and 882 out per frame.
    const std::size_t outCount = static_cast<std::size_t>(config.outputSampleRate) * config.inputFrameDuration / 1000;
    // Created once for the whole run, so every frame is drawn from the same generator.
    Signal signal(5, amplitude);
    std::vector<int16_t> out(outCount);
    for (int i = 0; i < frames; ++i) {
        const auto in = signal.frame(inCount, config.inputSampleRate);
        // Filled with 255 so that a field the engine does not write falls outside the 0..100 and
        // 0..2 ranges the tests check.
        NcFrameStats stats{255, 255, 255};
        // out is reused for every frame, and its whole contents are appended after each call.
        EXPECT_EQ(murmoProcessNcInt16(handle, in.data(), in.size(), out.data(), out.size(), level,
                                      withRecord ? &stats : nullptr),
                  0);
        run.input.insert(run.input.end(), in.begin(), in.end());
        run.output.insert(run.output.end(), out.begin(), out.end());
        // Pushed even without a record, in which case the entry keeps the 255 fill.
        run.stats.push_back(stats);
    }
    EXPECT_EQ(murmoDestroyNc(handle), 0);
    return run;
}

// Counts the samples before the first non-zero one, or the whole length if every sample is zero.
std::size_t leadingZeros(const std::vector<int16_t>& samples) {
    return static_cast<std::size_t>(std::find_if(samples.begin(), samples.end(), [](int16_t v) { return v != 0; }) -
                                    samples.begin());
}

// Largest difference between the output and the input delayed by delay samples.
int maxDelayedDifference(const SessionRun& run, std::size_t delay) {
    int worst = 0;
    // Starting at delay keeps i - delay from underflowing. It relies on the input being at least
    // as long as the output, which holds when the rates match.
    for (std::size_t i = delay; i < run.output.size(); ++i) {
        worst = std::max(worst, std::abs(int(run.output[i]) - int(run.input[i - delay])));
    }
    return worst;
}

TEST_F(SessionPipelines, RatesAndDurationsAccepted) {
    const ModelInfo classic = blobModel(containers().classic);
    const ModelInfo df = blobModel(containers().deepFilterNet);
    const struct {
        const ModelInfo* model;
        int rate, ms, outputRate;
    } cases[] = {
        {&classic, 8000, 10, 8000},   {&classic, 44100, 15, 44100}, {&classic, 48000, 32, 16000},
        {&classic, 96000, 20, 96000}, {&classic, 16000, 30, 48000}, {&classic, 24000, 10, 88200},
        {&df, 48000, 10, 48000},      {&df, 16000, 20, 16000},      {&df, 44100, 15, 44100},
    };
    for (const auto& c : cases) {
        const SessionRun run = runSession(sessionConfig(c.model, c.rate, c.ms, c.outputRate), 3);
        // For example, 16000 Hz output at 32 ms gives 512 samples per frame, so three frames give
        // 1536.
        EXPECT_EQ(run.output.size(), 3u * (static_cast<std::size_t>(c.outputRate) * c.ms / 1000)) << c.rate << " " << c.ms;
    }
    // No engine log message may have been captured for any of the cases.
    EXPECT_THAT(LogCapture::take(), IsEmpty());
}

TEST_F(SessionPipelines, StartDelayComesOutAsLeadingSilence) {
    const ModelInfo df = blobModel(containers().deepFilterNet);
    const ModelInfo classic = blobModel(containers().classic);
    const ModelInfo ringtone = blobModel(containers().ringtoneAbove);
    const struct {
        int ms;
        std::size_t delay;  // samples at 32000 Hz
    } cases[] = {{10, 800}, {15, 480}, {20, 800}, {30, 480}, {32, 928}};
    for (const auto& c : cases) {
        // The DeepFilterNet test network and the classic pipeline in bypass
        // (a ringtone) pass the signal: the output is the input, delayed.
        const SessionRun dfRun = runSession(sessionConfig(&df, 32000, c.ms), 12);
        EXPECT_EQ(leadingZeros(dfRun.output), c.delay) << c.ms;
        // A difference of at most 2 allows for rounding in the passed-through signal.
        EXPECT_LE(maxDelayedDifference(dfRun, c.delay), 2) << c.ms;
        const SessionRun classicRun = runSession(sessionConfig(&classic, 32000, c.ms, 0, false, &ringtone), 12);
        // At least the delay in zeros, rather than exactly the delay as for DeepFilterNet.
        EXPECT_GE(leadingZeros(classicRun.output), c.delay) << c.ms;
        EXPECT_LE(maxDelayedDifference(classicRun, c.delay), 2) << c.ms;
    }
}

TEST_F(SessionPipelines, FullScaleInputIsClampedNotWrapped) {
    const ModelInfo df = blobModel(containers().deepFilterNet);
    const auto config = sessionConfig(&df);
    const uint64_t handle = murmoCreateNcInt16(&config);
    std::vector<int16_t> out(320);
    std::vector<int16_t> all;
    for (int i = 0; i < 30; ++i) {
        std::vector<int16_t> in(320);
        // Samples 0 to 39 are 32767 and samples 40 to 79 are -32768. A 320-sample frame holds
        // exactly four periods, so the wave runs on unbroken from frame to frame.
        for (std::size_t k = 0; k < in.size(); ++k) in[k] = (k / 40) % 2 ? -32768 : 32767;  // full-scale square wave
        ASSERT_EQ(murmoProcessNcInt16(handle, in.data(), in.size(), out.data(), out.size(), 100, nullptr), 0);
        all.insert(all.end(), out.begin(), out.end());
    }
    EXPECT_EQ(murmoDestroyNc(handle), 0);
    // Overshoot at the edges is clamped to the extremes, never wrapped around.
    EXPECT_NE(std::find(all.begin(), all.end(), int16_t{32767}), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), int16_t{-32768}), all.end());
}

TEST_F(SessionPipelines, StatisticsFollowTheRecord) {
    const ModelInfo classic = blobModel(containers().classic);
    const SessionRun withRecord = runSession(sessionConfig(&classic), 40);
    bool classified = false;
    for (const NcFrameStats& s : withRecord.stats) {
        EXPECT_LE(s.voiceLevel, 100);
        EXPECT_LE(s.noiseLevel, 100);
        EXPECT_LE(s.frameClass, 2u);
        // Class 0 is the unknown class, as the DeepFilterNet check below shows. At least one of
        // the 40 classic frames must be classed 1 or 2.
        classified = classified || s.frameClass != 0;
    }
    EXPECT_TRUE(classified);

    // Without a record the session skips statistics, unless it was opened
    // with them; the cleaned audio is the same in all three cases.
    const SessionRun without = runSession(sessionConfig(&classic), 40, 100.0f, false);
    // The fifth argument, true, opens the session with statistics, while still passing no record.
    const SessionRun always = runSession(sessionConfig(&classic, 32000, 10, 0, true), 40, 100.0f, false);
    EXPECT_EQ(without.output, withRecord.output);
    EXPECT_EQ(always.output, withRecord.output);

    // The DeepFilterNet pipeline has no speech detector: its frames are of unknown class.
    const ModelInfo df = blobModel(containers().deepFilterNet);
    for (const NcFrameStats& s : runSession(sessionConfig(&df), 10).stats) {
        EXPECT_EQ(s.frameClass, 0u);
        EXPECT_LE(s.voiceLevel, 100);
    }
}

// The three in-range levels give the reference outputs. Levels outside 0 to 100 must reproduce the
// output of the nearest end.
TEST_F(SessionPipelines, LevelsOutsideTheRangeAreClamped) {
    const ModelInfo classic = blobModel(containers().classic);
    const auto config = sessionConfig(&classic);
    const SessionRun full = runSession(config, 30, 100.0f);
    const SessionRun none = runSession(config, 30, 0.0f);
    const SessionRun half = runSession(config, 30, 50.0f);
    EXPECT_NE(full.output, none.output);
    EXPECT_NE(half.output, none.output);
    // NaN behaves as the full level of 100, not as 0.
    EXPECT_EQ(runSession(config, 30, std::numeric_limits<float>::quiet_NaN()).output, full.output);
    EXPECT_EQ(runSession(config, 30, 1000.0f).output, full.output);
    EXPECT_EQ(runSession(config, 30, std::numeric_limits<float>::infinity()).output, full.output);
    // A negative level behaves as 0.
    EXPECT_EQ(runSession(config, 30, -5.0f).output, none.output);
}

TEST_F(SessionPipelines, RingtoneThresholdIsStrictAndARingtonePassesUncleaned) {
    const auto& c = containers();
    const ModelInfo classic = blobModel(c.classic);
    const ModelInfo at = blobModel(c.ringtoneAt);
    const ModelInfo above = blobModel(c.ringtoneAbove);
    const SessionRun plain = runSession(sessionConfig(&classic), 30);
    const SessionRun atThreshold = runSession(sessionConfig(&classic, 32000, 10, 0, false, &at), 30);
    const SessionRun aboveThreshold = runSession(sessionConfig(&classic, 32000, 10, 0, false, &above), 30);

    EXPECT_EQ(atThreshold.output, plain.output);  // 0.97 is not above 0.97: cleaned
    EXPECT_NE(aboveThreshold.output, plain.output);
    // Bypassed from the first classified hop on, the ringtone comes out as it
    // went in, delayed.
    const std::size_t delay = 800;
    // Starts at sample 3200, ten 320-sample frames in, which skips the stretch before the bypass
    // takes hold.
    int worst = 0;
    for (std::size_t i = 10 * 320; i < aboveThreshold.output.size(); ++i) {
        worst = std::max(worst, std::abs(int(aboveThreshold.output[i]) - int(aboveThreshold.input[i - delay])));
    }
    EXPECT_LE(worst, 2);
    // The plain session does change the signal by more than 100 somewhere, so the near-identity
    // found above comes from the bypass.
    EXPECT_GT(maxDelayedDifference(plain, delay), 100);

    // The ringtone-exclusive session reports statistics like a plain one.
    for (std::size_t i = 0; i < plain.stats.size(); ++i) {
        // Frame classes of the at-threshold session match the plain session frame by frame.
        EXPECT_EQ(atThreshold.stats[i].frameClass, plain.stats[i].frameClass) << i;
    }
}

}  // namespace
}  // namespace MURMO::TEST::Engine
