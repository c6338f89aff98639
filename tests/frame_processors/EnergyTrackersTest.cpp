/*
 * Tests the energy-based frame processors against hand-traced values. These are the
 * energy-to-level mapping, the LoudnessRescaler freeze hysteresis and ring average, the
 * EnergyThresholdCut gain curve, the BackgroundSpeakerGate attenuation, and
 * maskedSpectrumMeanSquare. The frames are constant, so their energy is easy to choose: amplitude
 * a gives mean square a², which the expected values rely on.
 */
#include "common/ZvoException.h"
#include "frame_processors/classic/BackgroundSpeakerGate.h"
#include "frame_processors/classic/EnergyThresholdCut.h"
#include "frame_processors/EnergyToLevel.h"
#include "frame_processors/LoudnessRescaler.h"
#include "frame_processors/MeanSquare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

using namespace MURMO::Audio::NoiseCancellation;

namespace {
std::vector<float> constantFrame(float amplitude, std::size_t n = 8) { return std::vector<float>(n, amplitude); }
}  // namespace

TEST(EnergyToLevel, ReferenceValues) {
    // Zero energy maps to level 0, and energies of 0.5 and above saturate at 100.
    EXPECT_EQ(energyToLevel(0.0, 15, 0.5f), 0.0);
    EXPECT_NEAR(energyToLevel(1e-6, 15, 0.5f), 15.18, 0.01);
    EXPECT_NEAR(energyToLevel(1e-3, 15, 0.5f), 59.5, 0.05);
    EXPECT_EQ(energyToLevel(0.5, 15, 0.5f), 100.0);
    EXPECT_EQ(energyToLevel(3.0, 15, 0.5f), 100.0);
}

TEST(LoudnessRescaler, FreezeHysteresis) {
    // The sequence shows that 700 is the freeze level and 710 the release level. 690 freezes, 705
    // keeps the current state in both directions, 715 releases, and 699 freezes again.
    LoudnessRescaler rescaler(10, 0.0f, 1.0, 710.0f, 700.0f);
    const struct {
        float energy;
        bool frozen;
    } sequence[] = {{800, false}, {690, true}, {705, true}, {715, false}, {705, false}, {699, true}};
    for (const auto& step : sequence) {
        EXPECT_EQ(rescaler.isFrozen(constantFrame(std::sqrt(step.energy))), step.frozen) << step.energy;
    }
}

TEST(LoudnessRescaler, AveragesLoudHopsOverARing) {
    // Ring of three slots with minimum energy 5, where the initial target 100 occupies one slot.
    // Energy 1 is skipped, and 9 and 16 fill the other slots before the oldest is replaced.
    LoudnessRescaler rescaler(3, 5.0f, 100.0, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(rescaler.averageEnergy(constantFrame(1.0f)), 100.0f);  // below en: ignored
    EXPECT_FLOAT_EQ(rescaler.averageEnergy(constantFrame(3.0f)), (100.0f + 9.0f) / 2);
    EXPECT_FLOAT_EQ(rescaler.averageEnergy(constantFrame(4.0f)), (100.0f + 9.0f + 16.0f) / 3);
    // Full: the oldest slot (the initial target) is overwritten first.
    EXPECT_FLOAT_EQ(rescaler.averageEnergy(constantFrame(5.0f)), (25.0f + 9.0f + 16.0f) / 3);
    EXPECT_FLOAT_EQ(rescaler.averageEnergy(constantFrame(6.0f)), (25.0f + 36.0f + 16.0f) / 3);
}

TEST(LoudnessRescaler, UsesEnergyFromFreezeCheckWhenThresholdsAreSet) {
    // With freeze thresholds set, averageEnergy reuses the energy 16 computed by isFrozen. It
    // ignores its own frame of energy 10000, so the average is the initial target 0 and 16 over
    // two slots.
    LoudnessRescaler rescaler(4, 0.0f, 0.0, 10.0f, 5.0f);
    rescaler.isFrozen(constantFrame(4.0f));
    EXPECT_FLOAT_EQ(rescaler.averageEnergy(constantFrame(100.0f)), 16.0f / 2);
    // A ring size of zero is rejected.
    EXPECT_THROW(LoudnessRescaler(0, 0.0f, 0.0, 0.0f, 0.0f), MURMO::COMMON::ZvoInvalidParameterException);
}

TEST(EnergyThresholdCut, GainFollowsShortEnergyAgainstLongLevel) {
    // The comments below take s as the frame energy halved and shortSum as the sum of the last two
    // s values. The long level is 16, giving thresholds lo = 16/80 and hi = 16/15. Gain is 1 above
    // hi, 0 at or below lo, and a squared ramp between them.
    EnergyThresholdCut cut(2, 4, 1.0);
    cut.update(constantFrame(1.0f));  // s = 0.5 < cutRefEn: nothing long-term yet
    EXPECT_EQ(cut.gain(), 1.0f);

    cut.update(constantFrame(4.0f));  // e = 16, s = 8: long level 16
    // shortSum = 0.5 + 8 = 8.5; hi = 16/15, lo = 16/80: loud
    EXPECT_EQ(cut.gain(), 1.0f);

    // shortSum becomes 8 + 0 = 8, then 0 + 0 = 0.
    cut.update(constantFrame(0.0f));  // shortSum = 8: still loud
    cut.update(constantFrame(0.0f));  // shortSum = 0 <= lo
    EXPECT_EQ(cut.gain(), 0.0f);
    std::vector<float> mask{0.5f, 1.0f};
    cut.apply(mask);
    // A zero gain scales every mask entry to zero.
    EXPECT_EQ(mask, (std::vector<float>{0.0f, 0.0f}));

    cut.update(constantFrame(std::sqrt(0.6f)));  // s = 0.3 < 1: shortSum = 0.3, between lo 0.2 and hi 1.0667
    const double lo = 16.0 / 80, hi = 16.0 / 15;
    // (0.3 − 0.2) / (1.0667 − 0.2) ≈ 0.115, so the expected gain is about 0.0133.
    const double expected = std::pow((0.3 - lo) / (hi - lo), 2);
    EXPECT_NEAR(cut.gain(), expected, 1e-6);
    std::vector<float> scaled{1.0f, 0.5f};
    cut.apply(scaled);
    EXPECT_NEAR(scaled[1], 0.5 * expected, 1e-6);
}

TEST(BackgroundSpeakerGate, PassesMainTalkerAndAttenuatesQuietFrames) {
    const std::vector<float> window(4, 1.0f);  // window energy 4
    BackgroundSpeakerGate gate(10.0f, 20.0f, 3, 1, 1.0f, false, 30, window);
    std::vector<float> loud;
    // Four hundred loud frames let the gate's reference settle on the talker, so it leaves them
    // untouched.
    for (int i = 0; i < 400; ++i) {
        loud = constantFrame(100.0f, 4);
        gate.process(loud);
    }
    EXPECT_NEAR(loud[0], 100.0f, 1e-3);  // reference has followed the talker

    // Frame energy 10000 -> 1.6, mean of the window ~ (2 * 10000 + 1.6) / 3 etc.
    std::vector<float> quiet;
    for (int i = 0; i < 3; ++i) {
        quiet = constantFrame(0.8f, 4);
        gate.process(quiet);
    }
    // Now the whole window is quiet: m = 0.64, g = 10 log10(~10000 / 1.64) ~ 37.9 dB -> beyond cutEnd.
    const double g = 10 * std::log10(10000.0 / 1.64);
    // With g ≈ 37.9 dB the attenuation is about −167 dB. That scales 0.8 by roughly 10^-16.7,
    // which is far below the 1e-9 bound.
    const double attenuationDb = (g - 10.0) * -60.0 / 10.0;
    EXPECT_NEAR(quiet[0], 0.8 * std::pow(10.0, attenuationDb / 10.0), 1e-9);
    EXPECT_LT(quiet[0], 1e-9);

    // The arguments 3 and 4 in this order are rejected, as is a window whose energy is zero.
    EXPECT_THROW(BackgroundSpeakerGate(10, 20, 3, 4, 1.0f, false, 30, window),
                 MURMO::COMMON::ZvoInvalidParameterException);
    EXPECT_THROW(BackgroundSpeakerGate(10, 20, 3, 1, 1.0f, false, 30, std::vector<float>(4, 0.0f)),
                 MURMO::COMMON::ZvoInvalidParameterException);
}

// Against the samples themselves: a naive inverse DFT in double of the masked
// bins, which ignores the imaginary parts of the first and last bins.
TEST(MaskedSpectrumMeanSquare, EqualsTheMeanSquareOfTheInverseTransform) {
    constexpr std::size_t kSamples = 16;
    constexpr std::size_t kBins = kSamples / 2 + 1;
    std::mt19937 generator(3);
    std::uniform_real_distribution<float> value(-3000.0f, 3000.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<std::complex<float>> spectrum(kBins);
    std::vector<float> mask(kBins);
    for (std::size_t k = 0; k < kBins; ++k) {
        spectrum[k] = {value(generator), value(generator)};
        mask[k] = unit(generator);
    }
    // The reference takes the gain function as a parameter, so both the kept and the removed part
    // of each bin are checked against the same inverse transform.
    const auto reference = [&](auto gain) {
        double sum = 0.0;
        for (std::size_t n = 0; n < kSamples; ++n) {
            double x = 0.0;
            for (std::size_t k = 0; k < kBins; ++k) {
                const float g = gain(mask[k]);
                const std::complex<double> bin(spectrum[k].real() * g, spectrum[k].imag() * g);
                const double angle = 2.0 * std::numbers::pi * double(k * n) / kSamples;
                const double real = bin.real() * std::cos(angle) - bin.imag() * std::sin(angle);
                // The inner bins stand in for their conjugate mirror bins and are counted twice.
                // The first and last bins have no mirror and contribute their real part once.
                x += (k == 0 || k == kBins - 1) ? bin.real() * std::cos(angle) : 2.0 * real;
            }
            x /= kSamples;
            sum += x * x;
        }
        return sum / kSamples;
    };
    const auto kept = [](float m) { return m; };
    const auto removed = [](float m) { return 1.0f - m; };
    // The tolerance is relative, one part in 10^9 of the reference value.
    EXPECT_NEAR(maskedSpectrumMeanSquare(spectrum, mask, kept), reference(kept), 1e-9 * reference(kept));
    EXPECT_NEAR(maskedSpectrumMeanSquare(spectrum, mask, removed), reference(removed), 1e-9 * reference(removed));
    const std::vector<std::complex<float>> oneBin(1, 5.0f);
    // A single bin yields zero mean square, as the library defines it for this case.
    EXPECT_EQ(maskedSpectrumMeanSquare(oneBin, std::vector<float>(1, 1.0f), kept), 0.0);
}
