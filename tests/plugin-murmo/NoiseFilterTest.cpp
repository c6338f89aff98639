/*
 * Tests NoiseFilter against fake_engine: each case resets the engine state and captures log lines
 * through set_logger, and teardown checks that no filter left the engine running and that the
 * engine recorded no unexpected call. The cases cover frame length from rate and duration, refused
 * settings, choice of container by mode, re-framing of host buffers into engine frames at a
 * constant delay or with short zero gaps, level clamping, closing and reopening sessions, engine
 * failures, and how the engine starts with the first live filter and stops with the last. The
 * stream and first_difference helpers feed a never-zero rising signal and compare the output with
 * its delayed negation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "plugin-murmo/Log.h"
#include "plugin-murmo/NoiseFilter.h"
#include "tests/plugin-murmo/FakeEngine.h"

namespace plugins_murmo {
namespace {

using murmo_audio_sdk_sys::SdkError;

// A static local, because capture is a plain callback with no context through which a container
// could be passed; SetUp clears it per test.
std::vector<std::string>& log_lines() {
    static std::vector<std::string> lines;
    return lines;
}

// The level is ignored; lines read "target: message", as the start and stop test expects.
void capture(LogLevel, std::string_view target, std::string_view message) {
    log_lines().push_back(std::string(target) + ": " + std::string(message));
}

class NoiseFilterTest : public ::testing::Test {
protected:
    // Debug level is installed so that debug-level lines are captured as well.
    void SetUp() override {
        fake_engine::reset();
        log_lines().clear();
        set_logger(capture, LogLevel::Debug);
    }
    // The logger is removed before the checks. violations.front() sits in the failure message,
    // which gtest evaluates only when the expectation fails, so it is never read on an empty
    // vector.
    void TearDown() override {
        set_logger(nullptr, LogLevel::Error);
        EXPECT_FALSE(fake_engine::state().running) << "a filter outlived its test";
        EXPECT_TRUE(fake_engine::state().violations.empty()) << fake_engine::state().violations.front();
    }

    // The defaults, 16 kHz and 10 ms, give 160-sample frames.
    static MurmoTarnFilterSettings settings(std::uint32_t rate = 16000, std::uint8_t duration = 10,
                                            float level = 50.0f, TarnMode mode = TarnMode::NoiseCancellation) {
        return {mode, rate, duration, level};
    }

    // If creation fails, the expectation reports the error text and std::get<NoiseFilter> then
    // throws std::bad_variant_access, which ends the test.
    static NoiseFilter make(const MurmoTarnFilterSettings& s) {
        auto created = NoiseFilter::create(s);
        EXPECT_TRUE(std::holds_alternative<NoiseFilter>(created)) << std::get<FilterError>(created).text();
        return std::move(std::get<NoiseFilter>(created));
    }

    // ramp(80, 1) gives 1, 2, …, 80.
    static std::vector<std::int16_t> ramp(std::size_t n, std::int16_t start) {
        std::vector<std::int16_t> samples(n);
        std::iota(samples.begin(), samples.end(), start);
        return samples;
    }

    // An empty optional means the call succeeded.
    static std::optional<FilterError> run(NoiseFilter& filter, std::vector<std::int16_t>& input,
                                          std::vector<std::int16_t>& output) {
        return filter.process({input.data(), input.size()}, {output.data(), output.size()});
    }

    // Sample i of a rising signal that is never zero, so that the fake
    // engine's output of it tells every sample's delay apart from silence.
    static std::int16_t rising(std::size_t i) { return static_cast<std::int16_t>(1 + i % 30000); }

    // Buffer lengths: count buffers of length n for each {n, count}.
    static std::vector<std::size_t> runs(std::initializer_list<std::pair<std::size_t, std::size_t>> counts) {
        // runs({{100, 2}, {7, 1}}) gives {100, 100, 7}.
        std::vector<std::size_t> lengths;
        for (const auto& [n, count] : counts) {
            lengths.insert(lengths.end(), count, n);
        }
        return lengths;
    }

    // Passes the rising signal through the filter in buffers of the given
    // lengths and returns what comes out.
    static std::vector<std::int16_t> stream(NoiseFilter& filter, const std::vector<std::size_t>& lengths) {
        // Input indices continue from out.size(), so the signal runs on across buffers. Output is
        // prefilled with 7, so a sample the filter left unwritten shows up as 7 rather than
        // passing as silence.
        std::vector<std::int16_t> out;
        for (const std::size_t n : lengths) {
            std::vector<std::int16_t> input(n), output(n, 7);
            for (std::size_t i = 0; i < n; ++i) {
                input[i] = rising(out.size() + i);
            }
            EXPECT_FALSE(run(filter, input, output));
            out.insert(out.end(), output.begin(), output.end());
        }
        return out;
    }

    // at is the output index where a run of zeros begins and length is how many zeros it holds.
    struct Gap {
        std::size_t at;
        std::size_t length;
    };

    // The first sample where out is not the fake engine's output of the
    // rising signal delayed by `delay` samples, zeros before it, with runs of
    // zeros at the gaps, each of which delays what follows by its length;
    // "none" when out is that throughout.
    static std::string first_difference(const std::vector<std::int16_t>& out, std::size_t delay,
                                        const std::vector<Gap>& gaps = {}) {
        // For each k the expected source index is k minus the delay and minus the length of every
        // gap that began at or before k. With delay 0 and gap {800, 100}: k = 799 expects
        // -rising(799), k = 850 expects 0 and k = 900 expects -rising(800).
        for (std::size_t k = 0; k < out.size(); ++k) {
            std::size_t at = delay;
            bool silent = k < delay;
            for (const Gap& gap : gaps) {
                silent = silent || (k >= gap.at && k < gap.at + gap.length);
                at += k >= gap.at ? gap.length : 0;
            }
            // Negated because the engine sessions here write each input sample negated.
            const std::int16_t expected = silent ? 0 : static_cast<std::int16_t>(-rising(k - at));
            if (out[k] != expected) {
                return "sample " + std::to_string(k) + " is " + std::to_string(out[k]) + ", not " +
                       std::to_string(expected);
            }
        }
        return "none";
    }
};

// frame_samples is rate × duration / 1000 truncated: 44100 × 15 / 1000 = 661.5 becomes 661, and
// 44100 × 32 / 1000 = 1411.2 becomes 1411.
TEST_F(NoiseFilterTest, FrameSamplesTruncateRateTimesDuration) {
    const struct {
        std::uint32_t rate;
        std::uint8_t duration;
        std::uint64_t samples;
    } cases[] = {{44100, 10, 441}, {44100, 15, 661}, {44100, 20, 882}, {44100, 30, 1323},
                 {44100, 32, 1411}, {8000, 10, 80},   {48000, 32, 1536}, {24000, 15, 360}};
    for (const auto& c : cases) {
        EXPECT_EQ(make(settings(c.rate, c.duration)).frame_samples(), c.samples) << c.rate << " " << int(c.duration);
    }
}

// init_calls staying 0 shows that settings are refused before the engine is ever started.
TEST_F(NoiseFilterTest, RefusedSettingsCarryTheirTextsAndTakeNothing) {
    const struct {
        MurmoTarnFilterSettings settings;
        FilterError::Variant variant;
        const char* text;
    } cases[] = {
        {settings(12000, 40), FilterError::Variant::UnsupportedSampleRate, "Unsupported sample rate: 12000 Hz"},
        {settings(88200, 10), FilterError::Variant::UnsupportedSampleRate, "Unsupported sample rate: 88200 Hz"},
        {settings(16000, 40), FilterError::Variant::UnsupportedFrameDuration, "Unsupported frame duration: 40 ms"},
    };
    for (const auto& c : cases) {
        const auto created = NoiseFilter::create(c.settings);
        ASSERT_TRUE(std::holds_alternative<FilterError>(created));
        EXPECT_EQ(std::get<FilterError>(created).variant, c.variant);
        EXPECT_EQ(std::get<FilterError>(created).text(), c.text);
    }
    EXPECT_EQ(fake_engine::state().init_calls, 0);
}

// Each filter lives in its own block, so session_models lists the containers in creation order,
// compared by address.
TEST_F(NoiseFilterTest, ModeChoosesTheContainer) {
    { make(settings(16000, 10, 50, TarnMode::VoiceIsolation)); }
    { make(settings(16000, 10, 50, TarnMode::NoiseCancellation)); }
    EXPECT_EQ(fake_engine::state().session_models,
              (std::vector<const void*>{fake_engine::voice_isolation_bytes, fake_engine::noise_cancellation_bytes}));
}

// Trace with 160-sample frames: the first 80 samples fill no frame, so 159 queued zeros are output
// first, 80 of them here. The second call completes a frame and leaves 79 zeros followed by -1.
// The 320-sample call then starts with the 159 cleaned samples still queued, beginning at -2, and
// cleans two more frames, three in all. A zero-length call writes nothing and runs no frame.
TEST_F(NoiseFilterTest, ReframesHostBuffersOfAnyEqualLength) {
    auto filter = make(settings(16000, 10));  // 160-sample frames
    std::vector<std::int16_t> input = ramp(80, 1), output(80, 7);
    ASSERT_FALSE(run(filter, input, output));
    EXPECT_EQ(output, std::vector<std::int16_t>(80, 0)) << "the zeros queued ahead come first";
    input = ramp(80, 81);
    ASSERT_FALSE(run(filter, input, output));
    EXPECT_EQ(output[78], 0);
    EXPECT_EQ(output[79], -1) << "one frame less one sample later";

    std::vector<std::int16_t> two_in = ramp(320, 161), two_out(320);
    ASSERT_FALSE(run(filter, two_in, two_out));
    EXPECT_EQ(two_out[0], -2) << "the oldest queued samples come first";
    EXPECT_EQ(fake_engine::state().frames.size(), 3u);

    std::vector<std::int16_t> empty_in(1), empty_out(1, 5);
    ASSERT_FALSE(filter.process({empty_in.data(), 0}, {empty_out.data(), 0}));
    EXPECT_EQ(empty_out[0], 5);
    EXPECT_EQ(fake_engine::state().frames.size(), 3u);
}

// Buffers of whole frames come back cleaned at once; a first buffer of any
// other length queues one frame less one sample of zeros ahead, and the
// output then runs on without a gap at that delay whatever lengths follow.
// Every host starts after close_session, which makes its first call a
// session's first again.
TEST_F(NoiseFilterTest, ReframedOutputRunsWithoutAGapAtAConstantDelay) {
    // 44100 Hz at 10 ms gives 441-sample frames, so several configurations have frame lengths that
    // do not divide the listed buffer lengths.
    const struct {
        std::uint32_t rate;
        std::uint8_t duration;
    } configurations[] = {{16000, 30}, {48000, 10}, {44100, 10}, {8000, 32}};
    for (const auto& c : configurations) {
        auto filter = make(settings(c.rate, c.duration));
        const std::size_t frame = filter.frame_samples();
        std::vector<std::vector<std::size_t>> hosts;
        for (const std::size_t n : {std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{441},
                                    std::size_t{512}, std::size_t{1024}, frame, 2 * frame}) {
            // 6 × frame / n + 1 buffers pass at least six frames through: at 16000 Hz and 30 ms, n
            // = 7 gives 412 buffers.
            hosts.push_back(runs({{n, 6 * frame / n + 1}}));
        }
        hosts.push_back(runs({{100, 20}, {7, 300}, {1024, 5}}));
        hosts.push_back(runs({{100, 3}, {frame, 4}, {1, 50}, {2 * frame, 2}, {7, 9}, {frame, 3}}));
        // Seeding with the rate makes the random lengths, 1 to three frames, repeat between runs;
        // the leading 100 keeps the expected delay at frame - 1.
        std::mt19937 random(c.rate);
        std::uniform_int_distribution<std::size_t> length(1, 3 * frame);
        std::vector<std::size_t> varying{100};
        for (int call = 0; call < 60; ++call) {
            varying.push_back(length(random));
        }
        hosts.push_back(varying);

        for (const auto& lengths : hosts) {
            SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.duration) + " ms, first buffer " +
                         std::to_string(lengths.front()) + " of " + std::to_string(lengths.size()));
            filter.close_session();
            const std::vector<std::int16_t> out = stream(filter, lengths);
            EXPECT_EQ(first_difference(out, lengths.front() % frame == 0 ? 0 : frame - 1), "none");
        }
    }
}

// A host that begins with whole frames has nothing queued ahead: when a
// later buffer of another length finds fewer cleaned samples queued than it
// holds, it gets zeros after them, as many as it lacks, and the delay grows
// by that many from then on; the zeros of a session add up to less than a
// frame.
TEST_F(NoiseFilterTest, WholeFramesThenAnotherLengthGiveShortGaps) {
    // Trace for the third case: five 160-sample buffers come back at once; the first 100-sample
    // buffer finds nothing cleaned, giving 100 zeros at 800. The next two buffers fill one frame,
    // 60 of whose samples remain after output, so the buffer at 1000 gets those 60 and then 40
    // zeros at 1060. The zeros add up to 140, under 160.
    const struct {
        std::uint32_t rate;
        std::uint8_t duration;
        std::vector<std::size_t> lengths;
        std::vector<Gap> gaps;
    } cases[] = {
        {48000, 10, runs({{480, 300}, {481, 1}, {480, 10}}), {{480 * 301, 1}}},
        {16000, 30, runs({{480, 3}, {100, 1}, {480, 5}}), {{1440, 100}}},
        {16000, 10, runs({{160, 5}, {100, 30}}), {{800, 100}, {1060, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.duration) + " ms");
        auto filter = make(settings(c.rate, c.duration));
        EXPECT_EQ(first_difference(stream(filter, c.lengths), 0, c.gaps), "none");
    }
}

// An offset of one byte makes the int16 samples misaligned, and input and output share one buffer.
// At 8000 Hz and 10 ms the 80 samples are one whole frame, so the first sample comes back as -100
// at once.
TEST_F(NoiseFilterTest, UnalignedHostBuffersAreCopied) {
    auto filter = make(settings(8000, 10));
    std::vector<unsigned char> memory(2 * 80 + 1);
    void* unaligned = memory.data() + 1;
    const std::vector<std::int16_t> samples = ramp(80, 100);
    std::memcpy(unaligned, samples.data(), 160);
    ASSERT_FALSE(filter.process({unaligned, 80}, {unaligned, 80}));
    std::int16_t first;
    std::memcpy(&first, unaligned, 2);
    EXPECT_EQ(first, -100);
}

// Input of 160 and output of 161 samples are refused with variant 4; output keeps its 9s and the
// engine receives no frame.
TEST_F(NoiseFilterTest, LengthMismatchChangesNothing) {
    auto filter = make(settings(16000, 10));
    std::vector<std::int16_t> input(160, 1), output(161, 9);
    const auto error = run(filter, input, output);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->variant_number(), 4);
    EXPECT_EQ(error->text(), "Frame size mismatch: expected 160 samples, got 161");
    EXPECT_EQ(output, std::vector<std::int16_t>(161, 9));
    EXPECT_TRUE(fake_engine::state().frames.empty());
}

// After 30 leftover samples, the filter queues 79 zeros and outputs 30 of them. The 50 that follow
// complete the frame ramp(80, 1), and their output is the remaining 49 zeros and then -1.
TEST_F(NoiseFilterTest, ALengthTheAccumulatorsCannotHoldChangesNothing) {
    auto filter = make(settings(8000, 10));  // 80-sample frames
    std::vector<std::int16_t> leftover = ramp(30, 1), out30(30);
    ASSERT_FALSE(run(filter, leftover, out30));
    // Beyond what a vector of int16 can hold: refused before any sample is read.
    std::int16_t sample = 0;
    // 2^62 + 1 int16 samples exceed what a std::vector can hold; the spans point at one sample but
    // the call throws before reading any.
    const std::size_t impossible = (std::size_t{1} << 62) + 1;
    EXPECT_THROW(filter.process({&sample, impossible}, {&sample, impossible}), std::length_error);
    EXPECT_TRUE(fake_engine::state().frames.empty());

    std::vector<std::int16_t> input = ramp(50, 31), output(50, 7);
    ASSERT_FALSE(run(filter, input, output));
    ASSERT_EQ(fake_engine::state().frames.size(), 1u);
    EXPECT_EQ(fake_engine::state().frames[0], ramp(80, 1)) << "the leftover is kept and followed by the next call";
    EXPECT_EQ(output[48], 0);
    EXPECT_EQ(output[49], -1);
}

// Each row gives the level at creation, an optional later set, the level the filter reports and
// the level the engine receives: above 100 and NaN both become 100, and a negative level is kept
// as given but reaches the engine as 0. Clearing levels first makes levels[0] this filter's single
// frame.
TEST_F(NoiseFilterTest, LevelsReachTheEngineClampedAndNeverNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float initial;
        std::optional<float> set;
        float stored;
        float engine;
    } cases[] = {{150, std::nullopt, 100, 100}, {-5, std::nullopt, -5, 0}, {nan, std::nullopt, 100, 100},
                 {50, 150.0f, 100, 100},        {50, -5.0f, -5, 0},        {50, nan, 100, 100},
                 {50, 42.5f, 42.5f, 42.5f}};
    for (const auto& c : cases) {
        fake_engine::state().levels.clear();
        auto filter = make(settings(8000, 10, c.initial));
        if (c.set) {
            filter.set_noise_suppression_level(*c.set);
        }
        EXPECT_EQ(filter.noise_suppression_level(), c.stored);
        std::vector<std::int16_t> input(80), output(80);
        ASSERT_FALSE(run(filter, input, output));
        ASSERT_EQ(fake_engine::state().levels.size(), 1u);
        EXPECT_EQ(fake_engine::state().levels[0], c.engine);
    }
}

// The 100 queued samples are dropped by close_session while the engine stays running; the next
// whole-frame call opens a second session and comes back undelayed, starting at -500.
TEST_F(NoiseFilterTest, CloseSessionDropsQueuedSamplesAndTheNextProcessOpensASession) {
    auto filter = make(settings(16000, 10));
    std::vector<std::int16_t> input = ramp(100, 1), output(100);
    ASSERT_FALSE(run(filter, input, output));
    filter.close_session();
    EXPECT_TRUE(fake_engine::state().open_sessions.empty());
    EXPECT_TRUE(fake_engine::state().running) << "the engine reference is kept";
    input = ramp(160, 500);
    std::vector<std::int16_t> frame_out(160);
    ASSERT_FALSE(run(filter, input, frame_out));
    EXPECT_EQ(fake_engine::state().sessions_created, 2u);
    EXPECT_EQ(frame_out[0], -500) << "samples queued before the close are gone";
}

// With 30 samples queued, every failing call returns status 3's text, leaves output unwritten and
// takes none of its 160 samples. After recovery the 30 plus 160 make two 80-sample frames: the
// first holds 1 to 30 and then 2000 onward.
TEST_F(NoiseFilterTest, EngineFailureKeepsCleanedFramesAndDoesNotTakeUnrunInput) {
    auto filter = make(settings(8000, 10));  // 80-sample frames
    std::vector<std::int16_t> leftover = ramp(30, 1), out30(30);
    ASSERT_FALSE(run(filter, leftover, out30));
    fake_engine::state().process_status = 3;
    for (int call = 0; call < 1000; ++call) {
        std::vector<std::int16_t> input = ramp(160, 1000), output(160, 7);
        const auto error = run(filter, input, output);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->text(), "Murmo SDK error: Invalid input provided");
        EXPECT_EQ(output, std::vector<std::int16_t>(160, 7)) << "output unwritten";
    }
    fake_engine::state().process_status = 0;
    fake_engine::state().frames.clear();
    std::vector<std::int16_t> input = ramp(160, 2000), output(160);
    ASSERT_FALSE(run(filter, input, output));
    ASSERT_EQ(fake_engine::state().frames.size(), 2u) << "the accumulator did not grow while the engine failed";
    EXPECT_EQ(fake_engine::state().frames[0][0], 1) << "the earlier leftover is retried first";
    EXPECT_EQ(fake_engine::state().frames[0][30], 2000);
}

// Of two 80-sample frames the first is cleaned and the second fails with status 2; the cleaned
// frame stays queued, so the next call's output begins at -1.
TEST_F(NoiseFilterTest, EngineFailureAfterACleanedFrameQueuesThatFrame) {
    auto filter = make(settings(8000, 10));
    std::vector<std::int16_t> input = ramp(160, 1), output(160, 7);
    fake_engine::state().process_status = 2;
    ASSERT_EQ(run(filter, input, output)->text(), "Murmo SDK error: Internal error occurred");
    fake_engine::state().process_status = 0;
    std::vector<std::int16_t> small_in = ramp(80, 1), small_out(80);
    ASSERT_FALSE(run(filter, small_in, small_out));
    EXPECT_EQ(small_out[0], -1);
}

// The second filter shares the first's start; only the last filter's destruction stops the engine,
// and a later filter starts it again, giving two log pairs.
TEST_F(NoiseFilterTest, EngineStartsWithTheFirstFilterAndStopsWithTheLast) {
    {
        auto first = make(settings());
        {
            auto second = make(settings());
            EXPECT_EQ(fake_engine::state().init_calls, 1);
        }
        EXPECT_TRUE(fake_engine::state().running);
    }
    EXPECT_EQ(fake_engine::state().destroy_calls, 1);
    { auto third = make(settings()); }
    EXPECT_EQ(fake_engine::state().init_calls, 2);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
                               "plugins_murmo::filter: Murmo Audio SDK initialized",
                               "plugins_murmo::filter: Murmo Audio SDK destroyed",
                               "plugins_murmo::filter: Murmo Audio SDK initialized",
                               "plugins_murmo::filter: Murmo Audio SDK destroyed",
                           }));
}

// The failed creation gives back only its own reference, so the holder keeps the engine running.
// The reference follows the move, and destroying moved stops the engine exactly once.
TEST_F(NoiseFilterTest, FailedSessionCreationGivesBackExactlyOneReference) {
    auto holder = make(settings());
    fake_engine::state().create_fails = true;
    const auto failed = NoiseFilter::create(settings());
    ASSERT_TRUE(std::holds_alternative<FilterError>(failed));
    EXPECT_EQ(std::get<FilterError>(failed).text(), "Murmo SDK error: Failed to create NC session");
    EXPECT_TRUE(fake_engine::state().running) << "the holder's reference survives";
    fake_engine::state().create_fails = false;
    {
        auto moved = std::move(holder);
    }
    EXPECT_FALSE(fake_engine::state().running);
    EXPECT_EQ(fake_engine::state().destroy_calls, 1);
}

// Status 2 refuses creation without a destroy call; the single destroy comes from the later
// filter.
TEST_F(NoiseFilterTest, FailedStartHoldsNoReference) {
    fake_engine::state().init_status = 2;
    const auto failed = NoiseFilter::create(settings());
    ASSERT_TRUE(std::holds_alternative<FilterError>(failed));
    EXPECT_EQ(std::get<FilterError>(failed).text(), "Murmo SDK error: Internal error occurred");
    fake_engine::state().init_status = 0;
    { auto filter = make(settings()); }
    EXPECT_EQ(fake_engine::state().init_calls, 2);
    EXPECT_EQ(fake_engine::state().destroy_calls, 1);
}

// Status 1 is logged as an unknown error; running is still cleared, so the next filter calls init
// again.
TEST_F(NoiseFilterTest, FailedStopIsLoggedAndTheNextFilterStartsAfresh) {
    fake_engine::state().destroy_status = 1;
    { auto filter = make(settings()); }
    EXPECT_EQ(log_lines().back(), "plugins_murmo::filter: murmo_global_destroy failed: Unknown error occurred");
    fake_engine::state().destroy_status = 0;
    { auto filter = make(settings()); }
    EXPECT_EQ(fake_engine::state().init_calls, 2);
}

// With no logger installed, even Trace level captures nothing.
TEST_F(NoiseFilterTest, SilentWithoutAnInstalledLogger) {
    set_logger(nullptr, LogLevel::Trace);
    { auto filter = make(settings()); }
    EXPECT_TRUE(log_lines().empty());
}

}  // namespace
}  // namespace plugins_murmo
