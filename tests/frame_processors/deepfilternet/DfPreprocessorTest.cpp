/*
 * Checks DfPreprocessor and RescaledCoeffBuffer. Each frame's features (spectrum, log power and
 * interleaved complex features) are compared against a double-precision window-and-DFT reference.
 * The features are scaled by 1/sqrt of the mean of an energy history, which the test models
 * alongside in a deque. The tests also cover the start and silence behaviour of the shipped
 * parameters, the exact refusal texts for bad parameters and frames, and how the buffer's running
 * sum drifts and is rebuilt.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <deque>
#include <numeric>
#include <random>
#include <vector>

#include "common/ZvoException.h"
#include "frame_processors/deepfilternet/DfPreprocessor.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::Audio::NoiseCancellation {
namespace {

using COMMON::ZvoInvalidParameterException;

constexpr std::size_t kFrame = 960;
// A real 960-sample frame has 960 / 2 + 1 = 481 distinct DFT bins.
constexpr std::size_t kBins = kFrame / 2 + 1;

DfPreprocessorParams shippedParams() {
    // The fields are in aggregate order: trainVolume 2000, initialBufferSize 0, maxBufferSize 200,
    // energyThreshold 2.5e-5, nCalculateSum 100, frameLength kFrame and ndDf 150, the same values
    // as the container JSON apart from the frame length.
    return {2000.0f, 0, 200, 2.5e-5f, 100, kFrame, 150};
}

// Window, unnormalised DFT and natural-log power in double precision.
struct Reference {
    std::vector<std::complex<double>> spectrum;

    explicit Reference(const std::vector<float>& frame) : spectrum(kBins) {
        const double pi = std::acos(-1.0);
        for (std::size_t k = 0; k < kBins; ++k) {
            std::complex<double> sum;
            for (std::size_t i = 0; i < kFrame; ++i) {
                const double s = std::sin(pi * i / kFrame);
                // The window is sin(pi/2 · sin²(pi·i/N)): 0 at i = 0 and 1 at i = N/2 (s = 1).
                const double window = std::sin(pi / 2 * s * s);
                // Reducing k·i modulo kFrame keeps the angle within one turn, so the large
                // products at high bins lose no precision in the phase.
                sum += frame[i] * window * std::polar(1.0, -2 * pi * double(k * i % kFrame) / kFrame);
            }
            spectrum[k] = sum;
        }
    }

    void expectFeatures(const DfFeatures& features, double scale, std::size_t ndDf) const {
        ASSERT_EQ(features.logPower.size(), kBins);
        ASSERT_EQ(features.complexFeatures.size(), 2 * ndDf);
        double meanPower = 0;
        for (const auto& bin : spectrum) meanPower += std::norm(bin) / kBins;
        // The tolerance grows with the RMS bin magnitude, so loud frames such as level 20000 get a
        // tolerance in proportion to their size.
        const double error = 1e-5 * std::sqrt(meanPower) + 1e-4;  // of the unscaled spectrum
        for (std::size_t k = 0; k < kBins; ++k) {
            EXPECT_NEAR(features.spectrum[k].real(), spectrum[k].real(), error) << k;
            EXPECT_NEAR(features.spectrum[k].imag(), spectrum[k].imag(), error) << k;
            const std::complex<double> scaled = spectrum[k] * scale;
            const double e = error * scale;
            const double power = std::norm(scaled);
            // This propagates the spectrum error e through 10·ln(p): for p = |x|², dp ≈ 2|x|e +
            // e², and d(10 ln p) = 10·dp/p.
            const double logError = 10 * (2 * e * std::abs(scaled) + e * e) / (power + 1e-9) + 1e-4;
            EXPECT_NEAR(features.logPower[k], 10 * std::log(power + 1e-9), logError) << k;
            // Only the first ndDf bins appear in complexFeatures, as real and imaginary pairs.
            if (k < ndDf) {
                EXPECT_NEAR(features.complexFeatures[2 * k], scaled.real(), e) << k;
                EXPECT_NEAR(features.complexFeatures[2 * k + 1], scaled.imag(), e) << k;
            }
        }
    }
};

std::vector<float> noise(std::size_t n, float rms, std::mt19937& random) {
    std::vector<float> frame(n, 0.0f);
    // A zero rms returns silence directly, because std::normal_distribution needs a positive
    // standard deviation.
    if (rms == 0.0f) return frame;
    std::normal_distribution<float> normal(0.0f, rms);
    for (float& sample : frame) sample = normal(random);
    return frame;
}

double relativeEnergy(const std::vector<float>& frame, double trainVolume) {
    double sum = 0;
    for (const float s : frame) sum += double(s) * s;
    // The result is the mean square over trainVolume², so a constant frame of 2000 gives exactly
    // 1.0.
    return sum / (trainVolume * trainVolume) / frame.size();
}

TEST(DfPreprocessorTest, FeaturesFollowAReferenceWithItsEnergyHistory) {
    // A short history that wraps and rebuilds its sum, and frames on both
    // sides of the threshold.
    auto params = shippedParams();
    // A capacity of 4 and a rebuild every 3 pushes let nine frames both wrap the history and
    // trigger rebuilds.
    params.maxBufferSize = 4;
    params.initialBufferSize = 1;
    params.nCalculateSum = 3;
    DfPreprocessor preprocessor(params);
    // The model starts with one 0.0 for initialBufferSize 1 followed by a 1.0. With
    // initialBufferSize 0 the shipped test below starts from {1.0}.
    std::deque<double> history{0.0, 1.0};
    std::mt19937 random(7);
    const std::vector<float> levels{3000.0f, 5.0f, 800.0f, 20000.0f, 0.0f, 1500.0f, 4000.0f, 2.0f, 100.0f};
    for (const float level : levels) {
        const auto frame = noise(kFrame, level, random);
        const double energy = relativeEnergy(frame, params.trainVolume);
        // Quiet frames leave the history unchanged. For example, level 5 gives about 25 / 2000² ≈
        // 6.25e-6, which is below 2.5e-5, so only the scale from earlier frames applies.
        if (energy >= params.energyThreshold) {
            history.push_back(energy);
            // The oldest entry is dropped once the history holds more than maxBufferSize = 4
            // values.
            if (history.size() > params.maxBufferSize) history.pop_front();
        }
        const double mean = std::accumulate(history.begin(), history.end(), 0.0) / history.size();
        // The spectrum is checked unscaled, while log power and complex features are checked after
        // multiplying by 1/sqrt(mean).
        Reference(frame).expectFeatures(preprocessor.process(frame), 1.0 / std::sqrt(mean), params.ndDf);
    }
}

TEST(DfPreprocessorTest, ShippedStartAndSilence) {
    DfPreprocessor preprocessor(shippedParams());
    // Silence leaves the history {1.0}: scale 1, every bin at 10 ln(1e-9).
    const auto& silent = preprocessor.process(std::vector<float>(kFrame, 0.0f));
    // 10 · ln(1e-9) ≈ -207.2327, which is the floor a zero bin reaches.
    for (const float value : silent.logPower) EXPECT_NEAR(value, -207.2327f, 1e-4f);
    for (const float value : silent.complexFeatures) EXPECT_EQ(value, 0.0f);

    // A constant frame of 2000 pushes exactly 1.0: the scale stays 1.
    std::vector<float> unit(kFrame, 2000.0f);
    // Relative energy 2000² / 2000² = 1 makes the history {1.0, 1.0}, whose mean is still 1.
    const auto atUnit = preprocessor.process(unit);
    DfPreprocessor reference(shippedParams());
    EXPECT_EQ(atUnit.complexFeatures, reference.calcFeatures(unit, 1.0f).complexFeatures);

    // Relative energy 3 on a fresh history {1.0}: mean 2, scale 1/sqrt(2).
    DfPreprocessor fresh(shippedParams());
    std::vector<float> loud(kFrame, 2000.0f * std::sqrt(3.0f));
    const auto scaled = fresh.process(loud);
    const auto expected = reference.calcFeatures(loud, 1.0f / std::sqrt(2.0f));
    for (std::size_t i = 0; i < scaled.complexFeatures.size(); ++i) {
        // The tolerance is relative to the first complex feature, the DC bin, which dominates the
        // spectrum of a constant frame.
        EXPECT_NEAR(scaled.complexFeatures[i], expected.complexFeatures[i],
                    1e-5f * std::abs(expected.complexFeatures[0]) + 1e-3f);
    }
}

TEST(DfPreprocessorTest, RefusesParametersAndFrames) {
    auto withNdDf = [](std::uint64_t ndDf) {
        auto params = shippedParams();
        params.ndDf = ndDf;
        return params;
    };
    // ndDf may equal the 481 bins but not exceed them.
    EXPECT_NO_THROW(DfPreprocessor{withNdDf(kBins)});
    MURMO::TEST::expectThrowExactly<ZvoInvalidParameterException>(
        [&] { DfPreprocessor{withNdDf(kBins + 1)}; },
        "DfPreprocessor::DfPreprocessor: ndDf should be <= than frameLength / 2 + 1.");

    struct Case {
        std::uint64_t initial, max, nCalculateSum;
        const char* message;
    };
    // Each case breaks one limit. A 2^62 initial size against max 200 fails on initial <= max
    // before the 65536 cap. When both are 2^62 that check passes and the cap fails.
    const Case cases[] = {
        {0, 0, 100, "RescaledCoeffBuffer::RescaledCoeffBuffer:: maxBufferSize should be >= 1."},
        {201, 200, 100, "RescaledCoeffBuffer::RescaledCoeffBuffer: initialBufferSize should be <= than maxBufferSize."},
        {std::uint64_t{1} << 62, 200, 100,
         "RescaledCoeffBuffer::RescaledCoeffBuffer: initialBufferSize should be <= than maxBufferSize."},
        {0, 65537, 100, "RescaledCoeffBuffer::RescaledCoeffBuffer: maxBufferSize should be <= than 65536."},
        {std::uint64_t{1} << 62, std::uint64_t{1} << 62, 100,
         "RescaledCoeffBuffer::RescaledCoeffBuffer: maxBufferSize should be <= than 65536."},
        {0, 200, 0, "RescaledCoeffBuffer::RescaledCoeffBuffer: nCalculateSum should be >= 1."},
    };
    for (const auto& c : cases) {
        auto params = shippedParams();
        params.initialBufferSize = c.initial;
        params.maxBufferSize = c.max;
        params.nCalculateSum = c.nCalculateSum;
        MURMO::TEST::expectThrowExactly<ZvoInvalidParameterException>([&] { DfPreprocessor{params}; }, c.message);
    }

    DfPreprocessor preprocessor(shippedParams());
    // A frame one sample short is refused with the calcFeatures text.
    MURMO::TEST::expectThrowExactly<ZvoInvalidParameterException>(
        [&] { preprocessor.process(std::vector<float>(kFrame - 1, 1.0f)); },
        "DfPreprocessor::calcFeatures: input.size() should be equal to frameLength.");
}

// With initialBufferSize 0 and capacity 2, the history holds only the pushed values. After the
// second push the float sum 1e8 + 1 rounds to 1e8. The third push adds 1 and removes 1e8, leaving
// a sum of 1 and a mean of 0.5 where the true mean is 1.
TEST(RescaledCoeffBufferTest, RebuildsItsSumEveryNCalculateSumPushes) {
    // Capacity 2: the running sum loses the 1 next to 1e8 and is wrong until
    // the fourth push rebuilds it from the entries.
    RescaledCoeffBuffer buffer(0, 2, 3);
    const float means[] = {1e8f, 5e7f, 0.5f, 1.0f};
    const float pushes[] = {1e8f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        buffer.push(pushes[i]);
        // Exact float equality is intended, because each expected mean is exactly representable.
        EXPECT_EQ(buffer.getMean(), means[i]) << i;
    }
    EXPECT_EQ(buffer.size(), 2u);
    // Three pushes of 3.0 fill both slots and pass another rebuild, so the mean is exact.
    for (int i = 0; i < 3; ++i) buffer.push(3.0f);
    EXPECT_EQ(buffer.getMean(), 3.0f);
}

}  // namespace
}  // namespace MURMO::Audio::NoiseCancellation
