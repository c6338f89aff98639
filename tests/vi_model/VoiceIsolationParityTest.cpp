/*
 * Two parity tests run the classic MainCleaner, built from the voice-isolation container, over a
 * 48000-sample noisy recording read from MURMO_TEST_DATA. They compare the results with reference
 * files stored as raw floats. The first test uses 10 ms frames and checks the cleaned signal,
 * shifted by the start delay, against a reference waveform by error-to-energy ratio and worst
 * sample. The second test uses 30 ms frames and after each frame reads the detector probability
 * from the cleaner's stats calculator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/TextConversion.h"
#include "frame_processors/classic/MainCleaner.h"
#include "frame_processors/classic/NcConfigLoader.h"
#include "tests/frame_processors/classic/ClassicFixtures.h"
#include "tests/support/RawFloats.h"

namespace {

using MURMO::Audio::NoiseCancellation::MainCleaner;
using MURMO::Audio::NoiseCancellation::NcConfigLoader;

// Joins the data directory from MURMO_TEST_DATA and the file name with "/", then reads the file as
// raw floats.
std::vector<float> readFloats(const std::string& name) {
    return MURMO::TEST::readRawFloats(std::string(std::getenv("MURMO_TEST_DATA")) + "/" + name);
}

// The engine's classic pipeline with the shipped voice-isolation container
// gives what the training code's pipeline gives (training/vi_model/clean.py),
// delayed by the start delay.
TEST(VoiceIsolationParity, MainCleanerMatchesThePythonPipeline) {
    NcConfigLoader loader(MURMO::COMMON::utf8ToWide(MURMO_VI_CONTAINER));
    loader.load();
    const auto sizes = MURMO::TEST::Classic::frameSizesFor(10);
    MainCleaner cleaner(sizes, loader.getFpConfig(), loader.getNcInferConfig(), loader.getVadInferConfig(),
                        loader.getCsdInferConfig());

    const auto input = readFloats("noisy_32k.f32");
    const auto expected = readFloats("cleaned_32k.f32");
    ASSERT_EQ(input.size(), 48000U);
    ASSERT_EQ(expected.size(), input.size());
    std::vector<float> output;
    std::vector<float> cleaned;
    // Whole frames only, and the output is concatenated in order.
    for (size_t start = 0; start + sizes.inputFrameSamples <= input.size(); start += sizes.inputFrameSamples) {
        const std::vector<float> frame(input.begin() + static_cast<std::ptrdiff_t>(start),
                                       input.begin() + static_cast<std::ptrdiff_t>(start + sizes.inputFrameSamples));
        ASSERT_TRUE(cleaner.process(frame, cleaned));
        output.insert(output.end(), cleaned.begin(), cleaned.end());
    }

    const size_t delay = sizes.startDelaySamples;
    double error = 0.0;
    double energy = 0.0;
    double worst = 0.0;
    // Output sample n + delay lines up with expected sample n. The loop stops once the output runs
    // out, so the last delay expected samples are never compared.
    for (size_t n = 0; n + delay < output.size(); ++n) {
        const double difference = static_cast<double>(output[n + delay]) - expected[n];
        error += difference * difference;
        energy += static_cast<double>(expected[n]) * expected[n];
        worst = std::max(worst, std::abs(difference));
    }
    ASSERT_GT(energy, 0.0);
    // Error energy must be below −60 dB of the reference energy, that is, less than one millionth
    // of it.
    EXPECT_LT(10.0 * std::log10(error / energy), -60.0);
    EXPECT_LT(worst, 4.0);  // in 16-bit scale
}

// The speech detector, fed 30 ms frames (two hops each), reports per frame
// the mean of its two hops' probabilities as the training code's detector
// computes them (training/csd_model/detect.py); the first hop only fills the
// detector's overlap and counts as 0.
TEST(VoiceIsolationParity, SpeechDetectorMatchesThePythonDetector) {
    NcConfigLoader loader(MURMO::COMMON::utf8ToWide(MURMO_VI_CONTAINER));
    loader.load();
    const auto sizes = MURMO::TEST::Classic::frameSizesFor(30);
    MainCleaner cleaner(sizes, loader.getFpConfig(), loader.getNcInferConfig(), loader.getVadInferConfig(),
                        loader.getCsdInferConfig());

    const auto input = readFloats("noisy_32k.f32");
    const auto expected = readFloats("csd_probability_30ms.f32");
    ASSERT_EQ(input.size(), 48000U);
    // One reference probability per whole 30 ms frame of the input.
    ASSERT_EQ(expected.size(), input.size() / sizes.inputFrameSamples);
    std::vector<float> cleaned;
    double worst = 0.0;
    for (size_t frame = 0; frame < expected.size(); ++frame) {
        const auto start = input.begin() + static_cast<std::ptrdiff_t>(frame * sizes.inputFrameSamples);
        ASSERT_TRUE(cleaner.process(std::vector<float>(start, start + static_cast<std::ptrdiff_t>(sizes.inputFrameSamples)),
                                    cleaned));
        // Read after each process call, so it holds the value for the frame just processed.
        const double probability =
            cleaner.statsCalculator().frameValues()[MURMO::Audio::NoiseCancellation::NvStats::NvStatsCalculator::kProbability];
        worst = std::max(worst, std::abs(probability - expected[frame]));
    }
    // The largest absolute probability difference over all frames must stay below 0.002.
    EXPECT_LT(worst, 2e-3);
}

}  // namespace
