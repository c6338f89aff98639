/*
 * Exercises the packed-container path end to end. Random cleaning and speech models are packed
 * with a manifest and frame-processor JSON, an NcConfigLoader parses the bytes, and a MainCleaner
 * built from the parsed configs cleans 100 calls of 10 ms (320 samples at 32000 Hz) of a 300 Hz
 * tone plus Gaussian hiss. Every call must succeed and return 320 finite samples. Total output
 * energy must stay below the input energy.
 */
#include <gtest/gtest.h>

#include "frame_processors/classic/MainCleaner.h"
#include "frame_processors/classic/NcConfigLoader.h"
#include "tests/frame_processors/classic/ClassicContainer.h"
#include "tests/frame_processors/classic/ClassicFixtures.h"
#include "tests/inference-engine/gru/BlockModels.h"
#include "tests/inference-engine/gru/MiniModels.h"

#include <cmath>
#include <numbers>
#include <random>

namespace MURMO::TEST::Classic {
namespace {

using Audio::NoiseCancellation::MainCleaner;
using Audio::NoiseCancellation::NcConfigLoader;

TEST(ClassicContainer, APackedContainerCleansAStream) {
    GRU::Random random(21);
    const auto cleaning = GRU::MiniModel::random(random, 8, kFeatures, 8, kBands);
    const auto speech = GRU::BlockModel::cell(random, 6, 90, 1, 3, 3);
    const auto container =
        packClassic(classicManifest(), classicFpJson().dump(), cleaning.file().bytes(), speech.file("0.0.6").bytes());

    NcConfigLoader loader(container.data(), container.size());
    loader.load();
    // The frame-processor, cleaning, VAD and CSD configs all come from what load parsed out of the
    // container bytes.
    MainCleaner cleaner(frameSizesFor(10), loader.getFpConfig(), loader.getNcInferConfig(),
                        loader.getVadInferConfig(), loader.getCsdInferConfig());

    std::mt19937 engine(3);
    std::normal_distribution<float> hiss(0.0f, 300.0f);
    double inputEnergy = 0.0;
    double outputEnergy = 0.0;
    for (std::size_t call = 0; call < 100; ++call) {
        std::vector<float> frame(320);
        for (std::size_t i = 0; i < frame.size(); ++i) {
            // Time is taken from the absolute sample index, so the tone runs on across call
            // boundaries without a phase jump.
            const double t = static_cast<double>(call * 320 + i) / kRate;
            frame[i] = static_cast<float>(4000.0 * std::sin(2.0 * std::numbers::pi * 300.0 * t)) + hiss(engine);
            inputEnergy += static_cast<double>(frame[i]) * frame[i];
        }
        // Stats are flushed on every tenth call (calls 9, 19, …, 99).
        cleaner.perFrameConfiguration.flushStats = call % 10 == 9;
        std::vector<float> out;
        ASSERT_TRUE(cleaner.process(frame, out));
        ASSERT_EQ(out.size(), 320u);
        for (const float x : out) {
            ASSERT_TRUE(std::isfinite(x));
            outputEnergy += static_cast<double>(x) * x;
        }
        const auto snapshot = cleaner.statsCalculator().snapshot();
        // From the fourth call on, the speech probability must lie strictly inside (0, 1); the
        // first three calls are not checked.
        if (call >= 3) {
            EXPECT_GT(snapshot.speechProbability, 0.0) << call;
            EXPECT_LT(snapshot.speechProbability, 1.0) << call;
        }
    }
    // The network's gains lie in (0, 1) and are squared: the cleaner removes energy.
    EXPECT_GT(outputEnergy, 0.0);
    EXPECT_LT(outputEnergy, inputEnergy);
}

}  // namespace
}  // namespace MURMO::TEST::Classic
