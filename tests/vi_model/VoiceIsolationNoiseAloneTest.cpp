/*
 * One test pushes four seconds of random-walk noise at two peak levels through a MainCleaner built
 * from the voice-isolation container, one whole input frame at a time. It then compares per-band
 * power before and after cleaning, aligning the output by the cleaner's start delay. Any band
 * where the output carries more power than the input fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/TextConversion.h"
#include "frame_processors/classic/MainCleaner.h"
#include "frame_processors/classic/NcConfigLoader.h"
#include "tests/frame_processors/classic/BandPowers.h"
#include "tests/frame_processors/classic/ClassicFixtures.h"

namespace {

using MURMO::Audio::NoiseCancellation::MainCleaner;
using MURMO::Audio::NoiseCancellation::NcConfigLoader;
using MURMO::TEST::Classic::bandPowers;
using MURMO::TEST::Classic::kLevelBandEdges;
using MURMO::TEST::Classic::randomWalk;

// Brown noise alone, loud and quiet, through the shipped voice-isolation
// container at the working rate: no band comes out louder than it went in.
TEST(VoiceIsolationNoiseAlone, BrownNoiseGainsLevelInNoBand) {
    constexpr std::size_t kRate = 32000;
    // A new loader and cleaner are built for each peak, so state left by the loud run cannot carry
    // into the quiet one.
    for (const float peak : {16000.0f, 500.0f}) {
        NcConfigLoader loader(MURMO::COMMON::utf8ToWide(MURMO_VI_CONTAINER));
        loader.load();
        const auto sizes = MURMO::TEST::Classic::frameSizesFor(10);
        MainCleaner cleaner(sizes, loader.getFpConfig(), loader.getNcInferConfig(), loader.getVadInferConfig(),
                            loader.getCsdInferConfig());
        const std::vector<float> input = randomWalk(4 * kRate, peak, 5);
        std::vector<float> output;
        std::vector<float> cleaned;
        const std::size_t frame = sizes.inputFrameSamples;
        // Only whole frames are processed, and a trailing partial frame is dropped.
        for (std::size_t start = 0; start + frame <= input.size(); start += frame) {
            ASSERT_TRUE(cleaner.process(std::vector<float>(input.begin() + static_cast<std::ptrdiff_t>(start),
                                                           input.begin() + static_cast<std::ptrdiff_t>(start + frame)),
                                        cleaned));
            output.insert(output.end(), cleaned.begin(), cleaned.end());
        }
        const std::size_t delay = sizes.startDelaySamples;
        const std::size_t settle = kRate / 2;
        // Both slices skip the first half second (16000 samples) so the cleaner can settle. The
        // input also drops its last delay samples and the output drops its first delay samples, so
        // both slices hold 128000 − 16000 − delay aligned samples.
        const auto before = bandPowers(std::vector<float>(input.begin() + settle, input.end() - delay), kRate);
        const auto after = bandPowers(std::vector<float>(output.begin() + settle + delay, output.end()), kRate);
        ASSERT_EQ(after.size(), kLevelBandEdges.size() - 1);
        for (std::size_t b = 0; b < after.size(); ++b) {
            // The ratio in decibels is negative only when a band comes out louder than it went in.
            EXPECT_GE(10.0 * std::log10(before[b] / after[b]), 0.0)
                << "peak " << peak << ", band from " << kLevelBandEdges[b] << " Hz to " << kLevelBandEdges[b + 1]
                << " Hz";
        }
    }
}

}  // namespace
