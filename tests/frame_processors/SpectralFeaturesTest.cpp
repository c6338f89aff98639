/*
 * Covers band compression, where vectorSizeReducer sums groups of bins and vectorSizeEnlarger
 * copies each band value back over its bins, along with the spectral helpers: rescaled power of a
 * bin range, log with an offset, and standardisation of a buffer's unread samples with repeating
 * weights. Size rules are enforced by assertions that throw ZvoAssertException.
 */
#include "common/Assert.h"
#include "frame_processors/classic/MaskShaping.h"
#include "frame_processors/SpectralFeatures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MURMO::Audio::NoiseCancellation;

TEST(BandReduction, GroupsBinsIntoDoublingBands) {
    std::vector<float> v(480, 1.0f);
    // At rate 3, ones sum to the band widths: 60 bands of 1 bin, then 30 each of 2, 4 and 8 bins.
    // At rate 4 there are 30 single bins and then 15 each of 2, 4, 8 and 16 bins, which makes 90
    // bands.
    vectorSizeReducer(v, 3);
    ASSERT_EQ(v.size(), 150u);
    for (std::size_t i = 0; i < 150; ++i) {
        const float expected = i < 60 ? 1.0f : i < 90 ? 2.0f : i < 120 ? 4.0f : 8.0f;
        EXPECT_EQ(v[i], expected) << i;
    }
    std::vector<float> r4(480, 1.0f);
    vectorSizeReducer(r4, 4);
    ASSERT_EQ(r4.size(), 90u);
    EXPECT_EQ(r4[29], 1.0f);
    EXPECT_EQ(r4[30], 2.0f);
    EXPECT_EQ(r4[89], 16.0f);
}

TEST(BandReduction, EnlargerSpreadsBandValuesBack) {
    std::vector<float> v(480, 1.0f);
    vectorSizeReducer(v, 3);
    // The enlarger copies a band's value into every bin it covers without dividing it, so each bin
    // keeps the summed value.
    vectorSizeEnlarger(v, 3);
    ASSERT_EQ(v.size(), 480u);
    for (std::size_t bin = 0; bin < 480; ++bin) {
        const float expected = bin < 60 ? 1.0f : bin < 120 ? 2.0f : bin < 240 ? 4.0f : 8.0f;
        EXPECT_EQ(v[bin], expected) << bin;
    }
}

TEST(BandReduction, RoundTripOfDistinctBandValues) {
    // Enlarging distinct band values and reducing again multiplies each band by its width.
    for (const std::size_t r : {3u, 4u}) {
        // For r = 3 this gives 480 × 5 / 16 = 150 bands, and for r = 4 it gives 480 × 6 / 32 = 90.
        const std::size_t bands = 480 * (r + 2) / (std::size_t{2} << r);
        std::vector<float> v(bands);
        for (std::size_t i = 0; i < bands; ++i) v[i] = static_cast<float>(i + 1);
        std::vector<float> round = v;
        vectorSizeEnlarger(round, r);
        vectorSizeReducer(round, r);
        ASSERT_EQ(round.size(), bands);
        const std::size_t group = bands / (r + 2);
        for (std::size_t i = 0; i < bands; ++i) {
            // The first two groups are single bins. Group g after them is 2^(g-1) bins wide; for
            // example, band 100 at r = 3 lies in group 3 and is 4 bins wide.
            const std::size_t width = i < 2 * group ? 1 : std::size_t{1} << (i / group - 1);
            EXPECT_EQ(round[i], v[i] * static_cast<float>(width)) << r << " " << i;
        }
    }
}

TEST(BandReduction, SizeRulesAreAssertions) {
    std::vector<float> odd(100, 1.0f);
    // 100 bins cannot be split into the band layout, and 151 is not a band count that the enlarger
    // accepts.
    EXPECT_THROW(vectorSizeReducer(odd, 3), MURMO::COMMON::ZvoAssertException);
    std::vector<float> bands(151, 1.0f);
    EXPECT_THROW(vectorSizeEnlarger(bands, 3), MURMO::COMMON::ZvoAssertException);
}

TEST(SpectralFeatures, RescaledPowerOfABinRange) {
    const std::vector<std::complex<float>> spectrum{{3, 4}, {0, 2}, {1, 0}, {6, 8}};
    std::vector<float> out{99.0f};
    calcRescaleAbsAndFiltr(spectrum, out, 0.5f, 1, 4);
    // The result is the power times the scale squared for bins 1 to 3: 4 × 0.25 = 1, 1 × 0.25 =
    // 0.25 and 100 × 0.25 = 25. The earlier 99 is replaced.
    EXPECT_EQ(out, (std::vector<float>{1.0f, 0.25f, 25.0f}));
    // An end of 5 passes the 4-bin spectrum.
    EXPECT_THROW(calcRescaleAbsAndFiltr(spectrum, out, 1.0f, 0, 5), MURMO::COMMON::ZvoAssertException);
}

TEST(SpectralFeatures, LogAndStandardisation) {
    std::vector<float> v{0.0f, std::exp(1.0f) - 1.0f};
    // Each value becomes log(v + 1): log(1) = 0 and log(e) = 1.
    calcLog(v, 1.0f);
    EXPECT_NEAR(v[0], 0.0f, 1e-7);
    EXPECT_NEAR(v[1], 1.0f, 1e-6);

    LinearBuffer history(16);
    history.append(std::vector<float>{9, 1, 2, 3, 4, 5, 6});
    history.consume(1);
    std::vector<float> out;
    calcMinusMuDivSd(out, history, {1, 2}, {1, 0.5f});
    // Only the unread samples 1 to 6 are used, with the weights repeating every two: (3 - 1) / 1 =
    // 2 and (4 - 2) / 0.5 = 4.
    EXPECT_EQ(out, (std::vector<float>{0, 0, 2, 4, 4, 8}));

    // Mismatched weight sizes, empty weights, and four weights that do not divide the six unread
    // samples all assert.
    EXPECT_THROW(calcMinusMuDivSd(out, history, {1, 2}, {1}), MURMO::COMMON::ZvoAssertException);
    EXPECT_THROW(calcMinusMuDivSd(out, history, {}, {}), MURMO::COMMON::ZvoAssertException);
    EXPECT_THROW(calcMinusMuDivSd(out, history, {1, 2, 3, 4}, {1, 1, 1, 1}), MURMO::COMMON::ZvoAssertException);
}
