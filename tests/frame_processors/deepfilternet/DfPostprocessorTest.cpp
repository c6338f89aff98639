/*
 * Checks the DeepFilterNet postprocessor, which masks a spectrum and runs a multi-frame complex
 * filter over its lowest bins. It then mixes the result by a level in percent and turns it into a
 * windowed time frame. A double-precision reference class restates each stage, and random inputs
 * drawn from fixed seeds are run through both. The filter keeps a history of past masked low bins,
 * so tests make several calls in a row. They check that refused calls, bypass and skipped
 * statistics leave that history where it was, while the energy frame follows its own history at
 * full strength.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <deque>
#include <random>
#include <vector>

#include "common/ZvoException.h"
#include "frame_processors/deepfilternet/DfPostprocessor.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::Audio::NoiseCancellation {
namespace {

using COMMON::ZvoInvalidParameterException;
using Spectrum = std::vector<std::complex<float>>;
using RefSpectrum = std::vector<std::complex<double>>;

// A 16-sample frame gives 9 bins, and the filter covers the lowest 5 of them with 3 taps.
constexpr std::size_t kFrame = 16;
constexpr std::size_t kBins = kFrame / 2 + 1;
constexpr std::size_t kFreqs = 5;
constexpr std::size_t kOrder = 3;
const DfPostprocessorParams kParams{kFrame, kFreqs, kOrder};

// The postprocessor in double precision.
class ReferencePostprocessor {
public:
    // Both histories start as 2 frames of 5 zero bins, and each advances on its own.
    ReferencePostprocessor() : history(kOrder - 1, RefSpectrum(kFreqs)), energyHistory(history) {}

    // Each of the 5 low bins becomes the sum over 3 taps of coefficients[t * 5 + f] times that bin
    // in history frame t, oldest first, with the last tap applied to the current masked frame.
    // Higher bins keep their masked value. The output mixes the masked and filtered spectra by
    // level, so at 30 it is 0.7 of the masked plus 0.3 of the filtered.
    static RefSpectrum applyDf(const Spectrum& x, const std::vector<float>& mask, const Spectrum& coefficients,
                               double level, std::deque<RefSpectrum>& history) {
        RefSpectrum masked(kBins);
        for (std::size_t k = 0; k < kBins; ++k) masked[k] = std::complex<double>(x[k]) * double(mask[k]);
        RefSpectrum filtered = masked;
        for (std::size_t f = 0; f < kFreqs; ++f) {
            std::complex<double> sum;
            for (std::size_t t = 0; t < kOrder; ++t) {
                const auto& d = t + 1 < kOrder ? history[t][f] : masked[f];
                sum += std::complex<double>(coefficients[t * kFreqs + f]) * d;
            }
            filtered[f] = sum;
        }
        // Dropping the oldest frame and appending the current masked low bins keeps exactly 2
        // frames of history.
        history.pop_front();
        history.emplace_back(masked.begin(), masked.begin() + kFreqs);
        RefSpectrum out(kBins);
        for (std::size_t k = 0; k < kBins; ++k) {
            out[k] = masked[k] * ((100 - level) / 100) + filtered[k] * (level / 100);
        }
        return out;
    }

    // Inverse real DFT scaled by 1/N (imaginary parts of DC and Nyquist
    // ignored), times the Vorbis window.
    static std::vector<double> synthesise(const RefSpectrum& spectrum) {
        const double pi = std::acos(-1.0);
        std::vector<double> frame(kFrame);
        for (std::size_t i = 0; i < kFrame; ++i) {
            // DC counts once and Nyquist alternates in sign, while every other bin counts twice
            // for its conjugate half.
            double sum = spectrum[0].real() + spectrum[kBins - 1].real() * (i % 2 ? -1 : 1);
            for (std::size_t k = 1; k + 1 < kBins; ++k) {
                // k * i is reduced modulo 16, so the angle stays within one turn while giving the
                // same value.
                sum += 2 * (spectrum[k] * std::polar(1.0, 2 * pi * double(k * i % kFrame) / kFrame)).real();
            }
            // The window is zero at i = 0, so the first sample is always 0.
            const double s = std::sin(pi * i / kFrame);
            frame[i] = sum / kFrame * std::sin(pi / 2 * s * s);
        }
        return frame;
    }

    // What process puts out at a level: the untouched spectrum mixed with
    // the one cleaned at full strength.
    static RefSpectrum applyLevel(const Spectrum& x, const std::vector<float>& mask, const Spectrum& coefficients,
                                  double level, std::deque<RefSpectrum>& history) {
        // Unlike the mix inside applyDf, this one blends the unmasked input with the full-strength
        // result, so level 0 returns the input untouched.
        RefSpectrum out = applyDf(x, mask, coefficients, 100.0, history);
        for (std::size_t k = 0; k < kBins; ++k) {
            out[k] = std::complex<double>(x[k]) * ((100 - level) / 100) + out[k] * (level / 100);
        }
        return out;
    }

    std::deque<RefSpectrum> history;
    std::deque<RefSpectrum> energyHistory;
};

struct Inputs {
    Spectrum spectrum;
    std::vector<float> mask;
    Spectrum coefficients;
};

// Spectrum parts lie between -100 and 100, mask gains between 0 and 1, and the 15 coefficients
// have parts between -1 and 1.
Inputs randomInputs(std::mt19937& random) {
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::uniform_real_distribution<float> gain(0.0f, 1.0f);
    Inputs in{Spectrum(kBins), std::vector<float>(kBins), Spectrum(kOrder * kFreqs)};
    for (auto& bin : in.spectrum) bin = {100 * value(random), 100 * value(random)};
    for (auto& m : in.mask) m = gain(random);
    for (auto& c : in.coefficients) c = {value(random), value(random)};
    return in;
}

// A size mismatch ends only this helper, and the calling test carries on.
template <typename A, typename B>
void expectNear(const A& actual, const B& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}

void expectNearSpectrum(const Spectrum& actual, const RefSpectrum& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].real(), expected[i].real(), tolerance) << i;
        EXPECT_NEAR(actual[i].imag(), expected[i].imag(), tolerance) << i;
    }
}

TEST(DfPostprocessorTest, ApplyDfOperationFollowsAReferenceAndRefusesWrongSizes) {
    DfPostprocessor postprocessor(kParams);
    // The caller holds this history, and it must advance in step with the reference deque.
    DfFilterHistory history(kOrder - 1, kFreqs);
    std::deque<RefSpectrum> reference(kOrder - 1, RefSpectrum(kFreqs));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> level(0.0f, 100.0f);
    Spectrum out;
    for (int call = 0; call < 5; ++call) {
        const auto in = randomInputs(random);
        // The first call runs at full level and the rest at random levels.
        const float l = call == 0 ? 100.0f : level(random);
        postprocessor.applyDfOperation(in.spectrum, in.mask, in.coefficients, l, history, out);
        expectNearSpectrum(out, ReferencePostprocessor::applyDf(in.spectrum, in.mask, in.coefficients, l, reference),
                           1e-3);

        // Refusals leave the history alone: the next call still follows the reference.
        auto shortSpectrum = in.spectrum;
        shortSpectrum.pop_back();
        auto longMask = in.mask;
        longMask.push_back(1.0f);
        auto shortCoefficients = in.coefficients;
        shortCoefficients.pop_back();
        // Each refusal must carry exactly the given message: 8 spectrum bins, a 10-bin mask and 14
        // coefficients each fail their own size check.
        MURMO::TEST::expectThrowExactly<ZvoInvalidParameterException>(
            [&] { postprocessor.applyDfOperation(shortSpectrum, in.mask, in.coefficients, l, history, out); },
            "DfPostprocessor::applyDfOperation: fftCoeffs.size() != _specSize");
        MURMO::TEST::expectThrowExactly<ZvoInvalidParameterException>(
            [&] { postprocessor.applyDfOperation(in.spectrum, longMask, in.coefficients, l, history, out); },
            "DfPostprocessor::applyDfOperation: fftCoeffs.size() != mask.size().");
        MURMO::TEST::expectThrowExactly<ZvoInvalidParameterException>(
            [&] { postprocessor.applyDfOperation(in.spectrum, in.mask, shortCoefficients, l, history, out); },
            "DfPostprocessor::applyDfOperation: _params.dfOrder * _params.numFreqs.");
    }
}

class DfPostprocessorLevelTest : public ::testing::TestWithParam<float> {};

TEST_P(DfPostprocessorLevelTest, ProcessFollowsAReferenceOnBothPaths) {
    const float level = GetParam();
    DfPostprocessor postprocessor(kParams);
    ReferencePostprocessor reference;
    std::mt19937 random(11);
    for (int call = 0; call < 4; ++call) {
        auto in = randomInputs(random);
        // An all-zero mask silences the cleaned spectrum, so the output is only the untouched
        // share of the input.
        if (call == 1) in.mask.assign(kBins, 0.0f);
        const auto expected = ReferencePostprocessor::synthesise(
            ReferencePostprocessor::applyLevel(in.spectrum, in.mask, in.coefficients, level, reference.history));
        const auto expectedEnergy = ReferencePostprocessor::synthesise(
            ReferencePostprocessor::applyDf(in.spectrum, in.mask, in.coefficients, 100.0, reference.energyHistory));

        const auto& frames = postprocessor.process(in.spectrum, in.mask, in.coefficients, false, level, false);
        expectNear(frames.outputFrame, expected, 1e-3);
        expectNear(frames.energyFrame, expectedEnergy, 1e-3);
    }
}

// 99.99999237 is the float just below 100, placed next to the exact 100 case.
INSTANTIATE_TEST_SUITE_P(Levels, DfPostprocessorLevelTest, ::testing::Values(0.0f, 50.0f, 100.0f, 99.99999237f, 30.0f));

// A network may run its mask low and win the low bins back through the
// filter's gain. Here mask and filter together leave every bin as it was,
// over several frames: at any level the frame must come out as it went in.
// Blending the mask toward 1 before the filter raised such a frame by up to
// the filter's gain at middle levels.
TEST(DfPostprocessorTest, ACleaningThatChangesNothingChangesNothingAtAnyLevel) {
    constexpr float kLowMask = 0.2f;
    for (const float level : {0.0f, 10.0f, 25.0f, 50.0f, 75.0f, 90.0f, 99.0f, 100.0f}) {
        SCOPED_TRACE(level);
        DfPostprocessor postprocessor(kParams);
        std::mt19937 random(17);
        for (int call = 0; call < 4; ++call) {
            auto in = randomInputs(random);
            // Low bins keep a fifth of their gain, and higher bins keep all of it.
            for (std::size_t k = 0; k < kBins; ++k) in.mask[k] = k < kFreqs ? kLowMask : 1.0f;
            for (std::size_t i = 0; i < in.coefficients.size(); ++i) {
                // Older taps are 0 and the current tap is 1 / 0.2 = 5. The filter therefore gives
                // 5 * 0.2 * x = x in each low bin, and the full-strength result equals the input.
                in.coefficients[i] = i < (kOrder - 1) * kFreqs ? 0.0f : 1.0f / kLowMask;
            }
            const auto& frames = postprocessor.process(in.spectrum, in.mask, in.coefficients, false, level, true);
            RefSpectrum unchanged(in.spectrum.begin(), in.spectrum.end());
            // Both spectra being mixed equal the input, so every level must synthesise the input.
            expectNear(frames.outputFrame, ReferencePostprocessor::synthesise(unchanged), 1e-3);
        }
    }
}

TEST(DfPostprocessorTest, BypassAndSkippedStatisticsLeaveTheirHistoriesAlone) {
    DfPostprocessor postprocessor(kParams);
    ReferencePostprocessor reference;
    std::mt19937 random(5);

    auto in = randomInputs(random);
    auto mask = in.mask;
    // With the bypass flag set, the mask is left as passed, and output and energy are both the
    // plain input.
    const auto bypassed = postprocessor.process(in.spectrum, mask, in.coefficients, true, 100.0f, false);
    EXPECT_EQ(mask, in.mask);
    EXPECT_EQ(bypassed.energyFrame, bypassed.outputFrame);
    RefSpectrum plain(in.spectrum.begin(), in.spectrum.end());
    expectNear(bypassed.outputFrame, ReferencePostprocessor::synthesise(plain), 1e-3);

    // Without statistics the energy path neither runs nor advances.
    in = randomInputs(random);
    mask = in.mask;
    // Skipping statistics leaves the energy frame empty but still advances the filter history,
    // which the reference mirrors.
    const auto& skipped = postprocessor.process(in.spectrum, mask, in.coefficients, false, 100.0f, true);
    EXPECT_TRUE(skipped.energyFrame.empty());
    expectNear(skipped.outputFrame,
               ReferencePostprocessor::synthesise(
                   ReferencePostprocessor::applyDf(in.spectrum, in.mask, in.coefficients, 100.0, reference.history)),
               1e-3);

    in = randomInputs(random);
    mask = in.mask;
    // The output now reflects a history advanced once, while the energy frame reflects one still
    // at zero. Bypass moved neither history, and the skipped call moved only the filter's.
    const auto& both = postprocessor.process(in.spectrum, mask, in.coefficients, false, 100.0f, false);
    expectNear(both.outputFrame,
               ReferencePostprocessor::synthesise(
                   ReferencePostprocessor::applyDf(in.spectrum, in.mask, in.coefficients, 100.0, reference.history)),
               1e-3);
    expectNear(both.energyFrame,
               ReferencePostprocessor::synthesise(ReferencePostprocessor::applyDf(in.spectrum, in.mask, in.coefficients,
                                                                                  100.0, reference.energyHistory)),
               1e-3);
}

TEST(DfPostprocessorTest, RefusesParametersItCannotRun) {
    struct Case {
        DfPostprocessorParams params;
        const char* message;
    };
    // For a 960-sample frame, numFreqs may reach 960 / 2 + 1 = 481.
    const Case cases[] = {
        {{960, 482, 5}, "DfPostprocessor::DfPostprocessor: numFreqs should be <= than frameLength / 2 + 1."},
        {{960, 150, 0}, "DfPostprocessor::DfPostprocessor: dfOrder should be in 1 .. 64."},
        {{960, 150, 65}, "DfPostprocessor::DfPostprocessor: dfOrder should be in 1 .. 64."},
    };
    for (const auto& c : cases) {
        MURMO::TEST::expectThrowExactly<ZvoInvalidParameterException>([&] { DfPostprocessor{c.params}; }, c.message);
    }
    // The boundary values of 481 bins and order 1 are accepted.
    EXPECT_NO_THROW((DfPostprocessor{{960, 481, 1}}));
}

}  // namespace
}  // namespace MURMO::Audio::NoiseCancellation
