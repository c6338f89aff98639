/*
 * Tests how MainCleaner drives its CSD and VAD detector networks. Pipeline builds a cleaner whose
 * loader returns a constant-gain cleaning RecordingNetwork for file uid "nc" and the given
 * detector for any other uid. Its process returns the stats snapshot's speech probability after
 * each call. Detectors are scripted to answer run n with probabilities[n]. This lets the tests
 * check how per-hop probabilities are averaged, repeated or skipped, how they silence hops, and
 * which detector sizes the constructor refuses with which message.
 */
#include "frame_processors/classic/MainCleaner.h"

#include "common/ZvoException.h"
#include "frame_processors/MeanSquare.h"
#include "tests/frame_processors/classic/ClassicFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace MURMO::TEST::Classic {
namespace {

using Audio::NoiseCancellation::MainCleaner;
using Audio::NoiseCancellation::NvStats::NvStatsCalculator;
using INFER::ExecutableNetworkConfiguration;

std::shared_ptr<ExecutableNetworkConfiguration> networkConfig(const std::string& fileUid) {
    auto config = std::make_shared<ExecutableNetworkConfiguration>();
    config->fileUid = fileUid;
    return config;
}

// A classifier network answering each run with the next probability.
std::shared_ptr<RecordingNetwork> scriptedDetector(std::vector<float> probabilities) {
    // probabilities.at throws if the detector runs more often than scripted; scriptedDetector({})
    // throws on its first run.
    return RecordingNetwork::simple(90, 1, [probabilities](const std::vector<float>&, std::size_t run) {
        return std::vector<float>{probabilities.at(run)};
    });
}

struct Pipeline {
    // Every cleaning run answers a gain of 0.5 in each of the 150 bands.
    std::shared_ptr<RecordingNetwork> cleaning =
        RecordingNetwork::simple(kFeatures, kBands, RecordingNetwork::constant(std::vector<float>(kBands, 0.5f)));
    std::unique_ptr<MainCleaner> cleaner;

    Pipeline(std::size_t streamMs, const NcFpConfig& config, std::shared_ptr<RecordingNetwork> detector) {
        const MainCleaner::NetworkLoader loader = [&](const std::shared_ptr<ExecutableNetworkConfiguration>& c) {
            // Both "vad" and "csd" receive the same detector, so one scripted network serves
            // whichever detector the config enables.
            return c->fileUid == "nc" ? std::shared_ptr<INFER::IExecutableNetwork>(cleaning)
                                      : std::shared_ptr<INFER::IExecutableNetwork>(detector);
        };
        cleaner = std::make_unique<MainCleaner>(frameSizesFor(streamMs), config, networkConfig("nc"),
                                                networkConfig("vad"), networkConfig("csd"), loader);
    }

    double process(const std::vector<float>& frame) {
        std::vector<float> out;
        EXPECT_TRUE(cleaner->process(frame, out));
        return cleaner->statsCalculator().snapshot().speechProbability;
    }
};

std::vector<float> noise(std::size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    // Uniform samples in ±3000 with a fixed seed, so each frame is reproducible from its seed.
    std::uniform_real_distribution<float> distribution(-3000.0f, 3000.0f);
    std::vector<float> samples(n);
    for (float& x : samples) x = distribution(engine);
    return samples;
}

NcFpConfig withCsd() {
    NcFpConfig config = shippedConfig();
    config.csdEnabled = true;
    config.csd = detectorConfig();
    return config;
}

NcFpConfig withVad() {
    NcFpConfig config = shippedConfig();
    config.vadEnabled = true;
    config.vad = detectorConfig();
    return config;
}

TEST(MainCleanerCsd, FrameProbabilityIsTheMeanOverTheCallsHops) {
    auto detector = scriptedDetector({0.8f, 0.4f, 0.6f, 0.2f});
    Pipeline pipeline(30, withCsd(), detector);
    // The first hop only fills the overlap, so it counts as 0.
    EXPECT_NEAR(pipeline.process(noise(960, 1)), 0.4, 1e-6);
    // The second call's two hops get 0.4 and 0.6, whose mean is 0.5.
    EXPECT_NEAR(pipeline.process(noise(960, 2)), 0.5, 1e-6);
    // Three detector runs in all: the first hop ran none, and the next three used 0.8, 0.4 and
    // 0.6.
    EXPECT_EQ(detector->recorded.size(), 3u);
}

TEST(MainCleanerCsd, CallsWithoutAHopRepeatTheLastProbability) {
    auto detector = scriptedDetector({0.7f, 0.3f, 0.9f});
    Pipeline pipeline(10, withCsd(), detector);
    std::vector<double> probabilities;
    for (unsigned call = 0; call < 6; ++call) probabilities.push_back(pipeline.process(noise(320, call)));
    // With 320-sample calls and 480-sample hops, the first two calls give 0. Run 0 (0.7) lands in
    // call 2 and is repeated by call 3, which brings no new hop; runs 1 and 2 land in calls 4 and
    // 5.
    const std::vector<double> expected{0.0, 0.0, 0.7, 0.7, 0.3, 0.9};
    ASSERT_EQ(probabilities.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(probabilities[i], expected[i], 1e-6) << i;
}

TEST(MainCleanerCsd, SkippedStatisticsRunNoDetectorAndNoUpdate) {
    auto detector = scriptedDetector({0.8f, 0.4f, 0.6f});
    Pipeline pipeline(30, withCsd(), detector);
    // With skipStats at 1, no call runs the detector, and frameSums stays all zero, showing that
    // nothing was accumulated.
    pipeline.cleaner->perFrameConfiguration.skipStats = 1;
    for (unsigned call = 0; call < 3; ++call) pipeline.process(noise(960, call));
    EXPECT_TRUE(detector->recorded.empty());
    EXPECT_EQ(pipeline.cleaner->statsCalculator().frameSums(), (std::array<double, 3>{}));
}

TEST(MainCleanerCsd, WithoutADetectorEveryUpdateGetsMinusOne) {
    // With neither detector enabled and a null detector network, the probability reads −1.0 on
    // every call.
    Pipeline pipeline(10, shippedConfig(), nullptr);
    for (unsigned call = 0; call < 4; ++call) EXPECT_EQ(pipeline.process(noise(320, call)), -1.0);
}

TEST(MainCleanerVad, HopsWithoutVoiceAreSilencedWithoutTheCleaningNetwork) {
    auto detector = scriptedDetector({0.9f, 0.2f, 0.5f, 0.49f});
    // Of the four hops, those answered 0.9 and 0.5 run the cleaning network and those answered 0.2
    // and 0.49 do not, so 0.5 passes and 0.49 is rejected.
    Pipeline pipeline(30, withVad(), detector);
    pipeline.cleaner->perFrameConfiguration.skipStats = 1;
    const std::vector<float> first = noise(960, 4);
    pipeline.process(first);
    EXPECT_EQ(pipeline.cleaning->recorded.size(), 1u);
    // The rejected second hop reads the whole first frame; its energies stay.
    const auto& values = pipeline.cleaner->statsCalculator().frameValues();
    EXPECT_EQ(values[NvStatsCalculator::kVoice], 0.0);
    // The noise value is the first frame's mean square divided by 32768², that is, on a ±32768
    // full scale.
    EXPECT_NEAR(values[NvStatsCalculator::kNoise],
                Audio::NoiseCancellation::meanSquare(first) / (32768.0 * 32768.0), 1e-9);
    pipeline.process(noise(960, 5));
    EXPECT_EQ(pipeline.cleaning->recorded.size(), 2u);
    EXPECT_EQ(detector->recorded.size(), 4u);
}

TEST(MainCleanerVad, RejectedHopsComeOutSilent) {
    // A constant 0.1 rejects every hop, so every output sample is zero and the cleaning network is
    // never run.
    auto detector = RecordingNetwork::simple(90, 1, RecordingNetwork::constant({0.1f}));
    Pipeline pipeline(30, withVad(), detector);
    for (unsigned call = 0; call < 4; ++call) {
        std::vector<float> out;
        ASSERT_TRUE(pipeline.cleaner->process(noise(960, call), out));
        EXPECT_EQ(out, std::vector<float>(960, 0.0f));
    }
    EXPECT_TRUE(pipeline.cleaning->recorded.empty());
}

TEST(MainCleanerDetectors, DetectorStepsThatDoNotFollowTheCleanersAreRefused) {
    for (const bool vad : {false, true}) {
        NcFpConfig config = vad ? withVad() : withCsd();
        (vad ? config.vad : config.csd).step = 500;
        EXPECT_THROW(Pipeline(10, config, scriptedDetector({})), COMMON::ZvoInvalidConfigurationException) << vad;
    }
}

TEST(MainCleanerDetectors, SizeRefusalsNameTheDetectorAndTheRule) {
    const struct {
        bool vad;
        std::function<void(NcDetectorConfig&)> change;
        std::string message;
    } cases[] = {
        {false, [](NcDetectorConfig& d) { d.step = 0; }, "invalid detector working rate, frame duration or step"},
        {true, [](NcDetectorConfig& d) { d.step = 1 << 15; },
         "invalid detector working rate, frame duration or step"},
        {false, [](NcDetectorConfig& d) { d.step = 500; },
         "a resampled analysis frame must be exactly two CSD steps"},
        {true, [](NcDetectorConfig& d) { d.step = 500; },
         "a resampled analysis frame must be exactly two VAD steps"},
        {false, [](NcDetectorConfig& d) { d.workingFrameDuration = 40; },
         "the CSD analysis frame is longer than two CSD steps"},
    };
    for (const auto& c : cases) {
        NcFpConfig config = c.vad ? withVad() : withCsd();
        c.change(c.vad ? config.vad : config.csd);
        std::string message;
        try {
            // A temporary is built only to run the constructor's checks; if nothing throws,
            // message stays empty and the comparison below fails.
            Pipeline(10, config, scriptedDetector({}));
        } catch (const COMMON::ZvoInvalidConfigurationException& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "MainCleaner: " + c.message);
    }
}

}  // namespace
}  // namespace MURMO::TEST::Classic
