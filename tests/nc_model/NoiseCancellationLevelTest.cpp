/*
 * Runs a clean speech recording through DfProcessor at eight suppression levels, each from a fresh
 * processor. Each output is checked against a sample-by-sample mix of the level 0 and level 100
 * outputs. Loudness is measured in decibels as energy relative to the padded input. It must lie
 * between the two ends and move steadily from one to the other as the level rises.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/TextConversion.h"
#include "host/WavFile.h"
#include "frame_processors/deepfilternet/DfProcessor.h"

namespace {

using MURMO::Audio::NoiseCancellation::Configuration;
using MURMO::Audio::NoiseCancellation::DfProcessor;
using MURMO::Audio::NoiseCancellation::PerFrameConfiguration;
using MURMO::Audio::StreamDescriptor;

constexpr int kFrameMs = 10;
// More than the pipeline's delay, so that the whole signal comes out.
constexpr double kTailSeconds = 0.1;

double energy(const std::vector<float>& signal) {
    double sum = 0.0;
    for (const float v : signal) sum += static_cast<double>(v) * v;
    return sum;
}

// A ratio of 1 gives 0 dB and 0.5 gives about -3 dB. A ratio of 0 would give minus infinity, which
// the caller avoids for the error.
double decibels(double ratio) { return 10.0 * std::log10(ratio); }

// The shipped pipeline on a whole signal (whole frames) at one level, from a
// fresh processor.
std::vector<float> cleanAtLevel(const std::vector<float>& input, int rate, float level) {
    // A new processor per call, so no state carries over from one level to the next.
    Configuration configuration;
    configuration.outputSampleRate = rate;
    configuration.modelPath = MURMO::COMMON::utf8ToWide(MURMO_NC_CONTAINER);
    DfProcessor processor(StreamDescriptor{kFrameMs, rate}, configuration);
    PerFrameConfiguration config;
    config.noiseSuppressionLevel = level;
    // Samples per frame: at 48000 Hz, 48000 × 10 / 1000 = 480.
    const std::size_t frameLength = static_cast<std::size_t>(rate) * kFrameMs / 1000;
    std::vector<float> frame(frameLength);
    std::vector<float> cleaned;
    std::vector<float> output;
    // Only whole frames are processed and a trailing part frame would be dropped, which the caller
    // prevents by padding.
    for (std::size_t start = 0; start + frameLength <= input.size(); start += frameLength) {
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(start), frameLength, frame.begin());
        processor.process(frame, config, cleaned);
        output.insert(output.end(), cleaned.begin(), cleaned.end());
    }
    return output;
}

// Clean speech through the noise-cancellation pipeline with the shipped
// network: whatever the level, the output is the untouched signal mixed with
// the fully cleaned one in the level's proportion, so its loudness stays
// between the two and moves from one to the other as the level rises.
TEST(NoiseCancellationLevel, CleanSpeechMovesFromUntouchedToFullyCleaned) {
    const WavFile wav = read_wav(std::string(MURMO_SAMPLES_DIR) + "/clean.wav");
    const int rate = static_cast<int>(wav.sample_rate);
    std::vector<float> input(wav.samples.begin(), wav.samples.end());
    const std::size_t frameLength = static_cast<std::size_t>(rate) * kFrameMs / 1000;
    const std::size_t padded = input.size() + static_cast<std::size_t>(kTailSeconds * rate);
    // Padding adds the tail and then rounds up to whole frames. At 48000 Hz, a 100000-sample file
    // gets 4800 tail samples, making 104800, which rounds up to 219 × 480 = 105120.
    input.resize((padded + frameLength - 1) / frameLength * frameLength, 0.0f);

    const float levels[] = {0.0f, 10.0f, 25.0f, 50.0f, 75.0f, 90.0f, 99.0f, 100.0f};
    // The keys are the exact float literals from levels, so the lookups of 0.0f and 100.0f find
    // the two ends.
    std::map<float, std::vector<float>> outputs;
    for (const float level : levels) outputs[level] = cleanAtLevel(input, rate, level);
    const auto& untouched = outputs[0.0f];
    const auto& full = outputs[100.0f];

    const double inputEnergy = energy(input);
    const double untouchedDb = decibels(energy(untouched) / inputEnergy);
    const double fullDb = decibels(energy(full) / inputEnergy);
    EXPECT_NEAR(untouchedDb, 0.0, 0.1);

    // The sign turns the step check into a single not-decreasing test, whether full cleaning makes
    // the signal quieter or louder.
    const double direction = fullDb < untouchedDb ? -1.0 : 1.0;
    double previousDb = untouchedDb;
    for (const float level : levels) {
        SCOPED_TRACE(level);
        const auto& output = outputs[level];
        ASSERT_EQ(output.size(), input.size());
        const double mix = level / 100.0;
        double error = 0.0;
        for (std::size_t n = 0; n < output.size(); ++n) {
            // At levels 0 and 100 this is exactly one of the two ends, so the error there is zero.
            const double expected = (1.0 - mix) * untouched[n] + mix * full[n];
            error += (output[n] - expected) * (output[n] - expected);
        }
        // The floor of 1e-30 keeps a zero error, as at the two ends, from sending the logarithm to
        // minus infinity.
        const double errorDb = decibels(std::max(error, 1e-30) / inputEnergy);
        const double levelDb = decibels(energy(output) / inputEnergy);
        std::printf("level %5.1f: %+.2f dB, mix error %.1f dB\n", level, levelDb, errorDb);
        EXPECT_LT(errorDb, -60.0);
        // The 0.1 dB slack on the bounds and 0.05 dB on each step allow for small rounding in the
        // mix.
        EXPECT_LE(levelDb, std::max(untouchedDb, fullDb) + 0.1);
        EXPECT_GE(levelDb, std::min(untouchedDb, fullDb) - 0.1);
        EXPECT_GE(direction * (levelDb - previousDb), -0.05) << "moves away from the fully cleaned output's level";
        previousDb = levelDb;
    }
}

}  // namespace
