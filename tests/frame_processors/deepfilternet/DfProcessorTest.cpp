/*
 * Runs DfProcessor end to end on generated test graphs packed into containers by makeDfContainer.
 * With an identity graph the output must be the input delayed by a fixed number of working
 * samples; at 48 kHz it must match a model made of a separate resampler pair. A state-echo graph
 * shows that recurrent state is carried between infer calls and that bypass ignores the mask.
 * Other graphs and configurations check 16-bit clamping, exact refusal texts, the passing through
 * of runtime load errors, and that a failed network run restarts the pipeline from its start
 * delay.
 */
#include <gtest/gtest.h>
#include <onnxruntime_cxx_api.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ZvoException.h"
#include "frame_processors/Resampler.h"
#include "frame_processors/deepfilternet/DfProcessor.h"
#include "tests/frame_processors/deepfilternet/DfTestContainer.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::Audio::NoiseCancellation {
namespace {

using COMMON::ZvoInvalidConfigurationException;
using COMMON::ZvoInvalidParameterException;
using COMMON::ZvoModelLoadingException;
using COMMON::ZvoRuntimeErrorException;
using nlohmann::json;
using TEST::makeDfContainer;
using TEST::shippedFpConfig;

// An outputRate of 0 means the same rate as the input. modelBlob points into container, so the
// container must stay alive while the processor is built.
std::unique_ptr<DfProcessor> makeProcessor(int rate, int ms, const std::vector<uint8_t>& container,
                                           int outputRate = 0) {
    Configuration configuration;
    configuration.outputSampleRate = outputRate == 0 ? rate : outputRate;
    configuration.modelBlob = container.data();
    configuration.modelBlobSize = container.size();
    // StreamDescriptor takes the duration in ms first, then the sample rate.
    return std::make_unique<DfProcessor>(StreamDescriptor{ms, rate}, configuration);
}

// Three tones well inside the band of every rate, about 5000 peak.
std::vector<float> tones(std::size_t n, int rate) {
    const double pi = std::acos(-1.0);
    std::vector<float> signal(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        // The tones are 310, 1130 and 2470 Hz, all far below the 16 kHz Nyquist limit of the 32
        // kHz working rate. The amplitudes sum to 5000.
        signal[i] = float(2000 * std::sin(2 * pi * 310 * t) + 1800 * std::sin(2 * pi * 1130 * t + 1) +
                          1200 * std::sin(2 * pi * 2470 * t + 2));
    }
    return signal;
}

// One frame through the processor, default configuration.
std::vector<float> cleanFrame(DfProcessor& processor, const std::vector<float>& frame) {
    std::vector<float> cleaned;
    processor.process(frame, {}, cleaned);
    return cleaned;
}

// Runs signal through the processor frame by frame.
std::vector<float> run(DfProcessor& processor, const std::vector<float>& signal, std::size_t frameLength,
                       const std::function<PerFrameConfiguration(std::size_t)>& configFor) {
    std::vector<float> out;
    std::vector<float> cleaned;
    // Only whole frames are processed, and any tail shorter than frameLength is dropped.
    for (std::size_t f = 0; (f + 1) * frameLength <= signal.size(); ++f) {
        const std::vector<float> frame(signal.begin() + f * frameLength, signal.begin() + (f + 1) * frameLength);
        // cleaned is reused across frames and refilled by each call.
        processor.process(frame, configFor(f), cleaned);
        EXPECT_EQ(cleaned.size(), frameLength);
        out.insert(out.end(), cleaned.begin(), cleaned.end());
    }
    return out;
}

// The largest deviation of out from signal delayed by delay samples.
double delayedError(const std::vector<float>& out, const std::vector<float>& signal, std::size_t delay) {
    double worst = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The first delay output samples are expected to be silent, covering the processor's start
        // delay.
        const double expected = i < delay ? 0.0 : signal[i - delay];
        worst = std::max(worst, std::abs(out[i] - expected));
    }
    return worst;
}

PerFrameConfiguration alternatingStats(std::size_t frame) {
    PerFrameConfiguration config;
    // Statistics switched on and off between frames, then on for the last ten.
    config.skipStats = frame < 30 && frame % 3 == 1 ? 1 : 0;
    config.flushStats = 1;
    return config;
}

// What an identity pipeline does: the stream resampled to the working rate,
// delayed by delay working samples and resampled back, frame by frame
// through a resampler pair of its own.
std::vector<float> throughResamplers(const std::vector<float>& signal, std::size_t frameLength,
                                     std::size_t workingFrameLength, std::size_t delay) {
    Resampler down(frameLength, workingFrameLength, 0, 2);
    Resampler up(workingFrameLength, frameLength, 0, 2);
    // Starting the working stream with delay zeros means the f-th working slice handed to the
    // upsampler is the downsampled input shifted by delay samples.
    std::vector<float> working(delay, 0.0f);
    std::vector<float> out;
    std::vector<float> frame;
    std::vector<float> back;
    for (std::size_t f = 0; (f + 1) * frameLength <= signal.size(); ++f) {
        down.resample(std::vector<float>(signal.begin() + f * frameLength, signal.begin() + (f + 1) * frameLength),
                      frame);
        working.insert(working.end(), frame.begin(), frame.end());
        // working grows by one working frame per input frame on top of its delay zeros, so slice f
        // is always present.
        up.resample(std::vector<float>(working.begin() + f * workingFrameLength,
                                       working.begin() + (f + 1) * workingFrameLength),
                    back);
        out.insert(out.end(), back.begin(), back.end());
    }
    return out;
}

struct DelayCase {
    int rate;
    int ms;
    // At 32 kHz the working delay is also the delay in output samples.
    std::size_t delay;  // in working samples at 32 kHz
};

class DfProcessorIdentityTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DfProcessorIdentityTest, ReproducesTheInputDelayed) {
    const auto& c = GetParam();
    const auto container = makeDfContainer(shippedFpConfig(), "df_identity");
    auto processor = makeProcessor(c.rate, c.ms, container);
    // For example, 48000 · 10 / 1000 = 480 samples per frame.
    const std::size_t frameLength = std::size_t(c.rate) * c.ms / 1000;
    const auto signal = tones(frameLength * 40, c.rate);
    const auto out = run(*processor, signal, frameLength, alternatingStats);
    if (c.rate == 32000) {
        EXPECT_LT(delayedError(out, signal, c.delay), 0.05);
    } else {
        // The working rate is 32 kHz, so a frame of ms milliseconds holds ms · 32 working samples,
        // for example 320 for 10 ms.
        const auto expected = throughResamplers(signal, frameLength, std::size_t(c.ms) * 32, c.delay);
        ASSERT_EQ(out.size(), expected.size());
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], expected[i], 0.05) << i;
    }

    // Nothing is removed: all the energy is voice.
    const auto stats = processor->getStatsSnapshot();
    EXPECT_GT(stats.voiceLevel, 0.0);
    EXPECT_LT(stats.noiseLevel, 0.01);
    // The test expects -1.0 as the speech probability with this graph.
    EXPECT_EQ(stats.speechProbability, -1.0);
}

INSTANTIATE_TEST_SUITE_P(Durations, DfProcessorIdentityTest,
                         ::testing::Values(DelayCase{32000, 10, 800}, DelayCase{32000, 15, 480},
                                           DelayCase{32000, 30, 480}, DelayCase{32000, 32, 928},
                                           DelayCase{48000, 10, 800}, DelayCase{48000, 30, 480}),
                         [](const ::testing::TestParamInfo<DelayCase>& info) {
                             return std::to_string(info.param.rate) + "Hz" + std::to_string(info.param.ms) + "ms";
                         });

TEST(DfProcessorTest, CarriesTheNetworkStateAndBypassesTheMask) {
    const auto container = makeDfContainer(shippedFpConfig(), "df_state_echo");
    auto processor = makeProcessor(32000, 10, container);
    // 481 log-power bins and 300 complex features, which are 2 × ndDf 150.
    const std::vector<float> logPower(481, 0.0f);
    const std::vector<float> complexFeatures(300, 0.0f);
    // The states start at zero and each run adds 1 to every value of the
    // first and 2 to every value of the second.
    for (int runIndex = 0; runIndex < 3; ++runIndex) {
        const auto& result = processor->infer(logPower, complexFeatures);
        // The mask and coefficients grow with the state carried from earlier runs. A fresh state
        // would give 0 on every run.
        EXPECT_EQ(result.mask, std::vector<float>(481, 4.0f * runIndex));
        // 750 coefficients are numFreqs 150 × dfOrder 5.
        EXPECT_EQ(result.coefficients, std::vector<std::complex<float>>(750, {6.0f * runIndex, 6.0f * runIndex}));
    }

    // With bypass the output is the delayed input although the mask is far
    // from 1; the network still runs once per hop: 40 frames of 320 are 26 hops.
    const auto signal = tones(320 * 40, 32000);
    const auto out = run(*processor, signal, 320, [](std::size_t) {
        PerFrameConfiguration config;
        config.bypass = 1;
        config.skipStats = 0;
        return config;
    });
    // Under bypass the output is still the input delayed by 800, even though the mask is far from
    // 1.
    EXPECT_LT(delayedError(out, signal, 800), 0.05);
    const auto& result = processor->infer(logPower, complexFeatures);
    // The three direct calls plus 26 hops put this call at run index 29, so mask[0] = 4 · 29 =
    // 116.
    EXPECT_EQ(result.mask[0], 4.0f * (3 + 26));

    MURMO::TEST::expectThrowExactly<ZvoInvalidParameterException>(
        [&] { processor->infer(std::vector<float>(480), complexFeatures); },
        "DfProcessor::infer(): Features of the wrong size");
}

TEST(DfProcessorTest, ClampsToSixteenBits) {
    const auto container = makeDfContainer(shippedFpConfig(), "df_identity");
    auto processor = makeProcessor(32000, 10, container);
    std::vector<float> signal(320 * 12);
    // The frames alternate between ±40000, beyond the int16 range.
    for (std::size_t i = 0; i < signal.size(); ++i) signal[i] = (i / 320) % 2 ? -40000.0f : 40000.0f;
    const auto out = run(*processor, signal, 320, [](std::size_t) { return PerFrameConfiguration{}; });
    // The first 800 samples are the start delay and are not checked.
    for (std::size_t i = 800; i < out.size(); ++i) {
        // 32767 and -32768 are the int16 bounds that out-of-range samples are clamped to.
        EXPECT_NEAR(out[i], signal[i - 800] > 0 ? 32767.0f : -32768.0f, 0.05f) << i;
    }
}

TEST(DfProcessorTest, RefusesAWrongFrameAndRestartsAfterAFailureInsideAFrame) {
    const auto container = makeDfContainer(shippedFpConfig(), "df_identity");
    auto processor = makeProcessor(48000, 10, container);
    // One sample short of 480 is refused.
    MURMO::TEST::expectThrowExactly<ZvoInvalidParameterException>(
        [&] { cleanFrame(*processor, std::vector<float>(479)); }, "DfProcessor::process(): Invalid frame size.");
    EXPECT_EQ(cleanFrame(*processor, std::vector<float>(480, 100.0f)).size(), 480u);

    // The mask of this graph comes out one value too long on the second run,
    // in the third frame.
    const auto longMask = makeDfContainer(shippedFpConfig(), "df_long_mask");
    auto failing = makeProcessor(32000, 10, longMask);
    // The first two frames come out silent.
    EXPECT_EQ(cleanFrame(*failing, std::vector<float>(320)), std::vector<float>(320));
    EXPECT_EQ(cleanFrame(*failing, std::vector<float>(320)), std::vector<float>(320));
    MURMO::TEST::expectThrowExactly<ZvoRuntimeErrorException>(
        [&] { cleanFrame(*failing, std::vector<float>(320)); },
        "DfProcessor::infer(): The network returned a mask or coefficients of the wrong size");
    // The restarted pipeline is in its start delay and runs no hop yet.
    EXPECT_EQ(cleanFrame(*failing, std::vector<float>(320, 100.0f)), std::vector<float>(320));
    // Frame-size checking still applies after the restart.
    MURMO::TEST::expectThrowExactly<ZvoInvalidParameterException>(
        [&] { cleanFrame(*failing, std::vector<float>(319)); }, "DfProcessor::process(): Invalid frame size.");
}

TEST(DfProcessorTest, OneFailedNetworkRunLeavesTheFollowingFramesCleaned) {
    // The graph passes the signal through, but its run fails on any analysis
    // frame where a loud 3333 Hz tone (bin 100) outweighs the bass.
    const auto container = makeDfContainer(shippedFpConfig(), "df_treble_fault");
    for (const int rate : {32000, 48000}) {
        SCOPED_TRACE(rate);
        auto processor = makeProcessor(rate, 10, container);
        const std::size_t frameLength = std::size_t(rate) / 100;
        const auto before = tones(frameLength * 10, rate);
        run(*processor, before, frameLength, alternatingStats);

        std::vector<float> treble(frameLength);
        for (std::size_t i = 0; i < frameLength; ++i) {
            treble[i] = float(20000 * std::sin(2 * std::acos(-1.0) * 3333.3 * double(i) / rate));
        }
        int failures = 0;
        // Up to three treble frames are tried, stopping at the first failure. Exactly one must
        // fail, so a run that never fails or throws on every attempt is caught.
        for (int attempt = 0; attempt < 3 && failures == 0; ++attempt) {
            try {
                cleanFrame(*processor, treble);
            } catch (const ZvoRuntimeErrorException&) {
                ++failures;
            }
        }
        ASSERT_EQ(failures, 1);

        // From the failure on the pipeline starts over: its start delay, then
        // the signal through the pass-through network.
        const auto after = tones(frameLength * 30, rate);
        const auto out = run(*processor, after, frameLength, alternatingStats);
        if (rate == 32000) {
            EXPECT_LT(delayedError(out, after, 800), 0.05);
        } else {
            // At 10 ms the working frame is 320 samples, and the restart brings back the
            // 800-sample delay.
            const auto expected = throughResamplers(after, frameLength, 320, 800);
            ASSERT_EQ(out.size(), expected.size());
            for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], expected[i], 0.05) << i;
        }
        EXPECT_GT(processor->getStatsSnapshot().voiceLevel, 0.0);
    }
}

TEST(DfProcessorTest, RefusesNetworksWithoutTheNeededTensors) {
    // Each graph breaks one input or output property, and each property has its own exact message.
    const std::pair<const char*, const char*> cases[] = {
        {"df_one_output", "DfProcessor::initInferEngine(): The network needs at least two inputs and two outputs"},
        {"df_wrong_features", "DfProcessor::initInferEngine(): Input 1 must hold 300 values"},
        {"df_open_input", "DfProcessor::initInferEngine(): Input 0 is not a float tensor of fixed shape"},
        {"df_int_state", "DfProcessor::initInferEngine(): Input 2 is not a float tensor of fixed shape"},
        {"df_state_mismatch", "DfProcessor::initInferEngine(): State input 2 has no float output of its size"},
        {"df_missing_state", "DfProcessor::initInferEngine(): State input 2 has no float output of its size"},
    };
    for (const auto& [model, message] : cases) {
        SCOPED_TRACE(model);
        const auto container = makeDfContainer(shippedFpConfig(), model);
        MURMO::TEST::expectThrowExactly<ZvoModelLoadingException>([&] { makeProcessor(32000, 10, container); },
                                                                  message);
    }

    // The graph runtime's own failure passes unchanged.
    const auto garbage = makeDfContainer(shippedFpConfig().dump(), std::vector<uint8_t>(64, 7));
    // The ONNX Runtime exception escapes with its own type, not wrapped in a
    // ZvoModelLoadingException.
    EXPECT_THROW(makeProcessor(32000, 10, garbage), Ort::Exception);
}

TEST(DfProcessorTest, RefusesConfigurationsItCannotRun) {
    using Change = std::function<void(json&)>;
    const auto expectRefusal = [](const Change& change, int outputRate,
                                  const std::function<void(const std::function<void()>&)>& check) {
        json fpConfig = shippedFpConfig();
        change(fpConfig);
        const auto container = makeDfContainer(fpConfig, "df_identity");
        check([&] { makeProcessor(32000, 10, container, outputRate); });
    };
    const auto configuration = [](const std::string& message) {
        return [message](const std::function<void()>& action) {
            MURMO::TEST::expectThrowExactly<ZvoInvalidConfigurationException>(action, message);
        };
    };
    const auto parameter = [](const std::string& message) {
        return [message](const std::function<void()>& action) {
            MURMO::TEST::expectThrowExactly<ZvoInvalidParameterException>(action, message);
        };
    };
    const Change none = [](json&) {};
    // An output rate of 48000 against an input of 32000 is refused.
    expectRefusal(none, 48000,
                  configuration("DfProcessor::readAndInitParams(): Input and output sample rates must be equal"));
    // At 32 kHz a 30 ms working frame holds 960 samples, which is not 2 × 400. A step of 0 fails
    // the same check.
    expectRefusal([](json& fp) { fp["dfGeneralParams"]["step"] = 400; }, 0,
                  configuration("DfProcessor::readAndInitParams(): The working frame must hold exactly two steps"));
    expectRefusal([](json& fp) { fp["dfGeneralParams"]["step"] = 0; }, 0,
                  configuration("DfProcessor::readAndInitParams(): The working frame must hold exactly two steps"));
    expectRefusal(
        [](json& fp) {
            // 25 ms at 32 kHz is 800 samples, exactly two steps of 400, so this case passes the
            // step check and fails only on the delay.
            fp["dfGeneralParams"]["workingFrameDuration"] = 25;
            fp["dfGeneralParams"]["step"] = 400;
        },
        0,
        configuration(
            "DfProcessor::readAndInitParams(): No output delay of at least one step for these frame durations"));
    // 4e12 Hz lies outside the 1 to 96000 Hz range.
    expectRefusal(
        [](json& fp) { fp["dfGeneralParams"]["workingSampleRate"] = 4000000000000ull; }, 0,
        configuration("DfProcessor::readAndInitParams(): Working sample rate must be between 1 and 96000 Hz"));
    // The constructor errors of the nested pre- and postprocessor pass through with their own
    // exception type and text.
    expectRefusal([](json& fp) { fp["dfPreprocessingParams"]["rescaledCoeffParams"]["nCalculateSum"] = 0; }, 0,
                  parameter("RescaledCoeffBuffer::RescaledCoeffBuffer: nCalculateSum should be >= 1."));
    // 482 is one past the 481 bins.
    expectRefusal([](json& fp) { fp["dfPreprocessingParams"]["ndDf"] = 482; }, 0,
                  parameter("DfPreprocessor::DfPreprocessor: ndDf should be <= than frameLength / 2 + 1."));
    expectRefusal([](json& fp) { fp["dfPostprocessingParams"]["dfOrder"] = 0; }, 0,
                  parameter("DfPostprocessor::DfPostprocessor: dfOrder should be in 1 .. 64."));
    expectRefusal([](json& fp) { fp["dfPostprocessingParams"]["numFreqs"] = 482; }, 0,
                  parameter("DfPostprocessor::DfPostprocessor: numFreqs should be <= than frameLength / 2 + 1."));
}

TEST(DfProcessorTest, NamesANetworkThatCannotBeLoaded) {
    json manifest = TEST::dfManifest();
    // Changing engType to NATIVE makes the ONNX graph fail to load.
    manifest["inferConfigs"][0]["engType"] = "NATIVE";
    const auto container = makeDfContainer(shippedFpConfig().dump(), TEST::readDfTestModel("df_identity"), manifest);
    try {
        makeProcessor(32000, 10, container);
        ADD_FAILURE() << "nothing thrown";
    } catch (const ZvoModelLoadingException& error) {
        const std::string prefix = "DfProcessor::initInferEngine(): Failed to load network: ";
        // rfind(prefix, 0) == 0 checks that the message starts with the prefix. The detail after
        // it comes from the loader and is not fixed.
        EXPECT_EQ(std::string(error.what()).rfind(prefix, 0), 0u) << error.what();
    }
}

}  // namespace
}  // namespace MURMO::Audio::NoiseCancellation
