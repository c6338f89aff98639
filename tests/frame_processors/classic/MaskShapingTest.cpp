/*
 * Exercises the classic mask shaping helpers, which rewrite a gain vector in place, and the output
 * shaping helpers, which scale and limit sample vectors. Each test feeds small hand-made vectors
 * whose results can be worked out by hand. It then checks the refusals, which surface as
 * ZvoAssertException.
 */
#include "common/Assert.h"
#include "frame_processors/classic/MaskShaping.h"
#include "frame_processors/classic/OutputShaping.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MURMO::Audio::NoiseCancellation;
using MURMO::COMMON::ZvoAssertException;

TEST(MaskShaping, AddNullsPlacesValuesAndRefusesRangesPastTheEnd) {
    std::vector<float> rm{1, 2};
    // The two values land at indices 1 and 2, the range [1, 3), and the vector grows to 5 with
    // zeros everywhere else.
    calcRmAddNulls(rm, 1, 3, 5);
    EXPECT_EQ(rm, (std::vector<float>{0, 1, 2, 0, 0}));
    std::vector<float> overlapping{1, 2, 3};
    overlapping.reserve(6);
    const float* storage = overlapping.data();
    // The target range [2, 5) overlaps where 1, 2, 3 already sit in the same buffer, and they must
    // still come out in order.
    calcRmAddNulls(overlapping, 2, 5, 6);
    EXPECT_EQ(overlapping, (std::vector<float>{0, 0, 1, 2, 3, 0}));
    EXPECT_EQ(overlapping.data(), storage);  // no reallocation when there is room
    std::vector<float> wide{1, 2, 3};
    // A range ending at 3 cannot fit a result of size 2. The next call is refused because [0, 2)
    // has only two slots for three values.
    EXPECT_THROW(calcRmAddNulls(wide, 0, 3, 2), ZvoAssertException);
    EXPECT_THROW(calcRmAddNulls(wide, 0, 2, 4), ZvoAssertException);
}

TEST(MaskShaping, PowerOnARange) {
    std::vector<float> rm(480, 0.5f);
    // With a last argument of 0 the power runs from index 240 to the end, so 0.5 squared gives
    // 0.25 there and index 239 keeps 0.5.
    calcRmPow(rm, 2.0f, 240, 0);
    EXPECT_EQ(rm[239], 0.5f);
    EXPECT_EQ(rm[240], 0.25f);
    EXPECT_EQ(rm[479], 0.25f);

    std::vector<float> ones{0.3f, 0.7f};
    calcRmPow(ones, 0.0f, 0, 0);
    EXPECT_EQ(ones, (std::vector<float>{1.0f, 1.0f}));
    std::vector<float> same{0.3f};
    calcRmPow(same, 1.0f, 5, 9);  // power 1 does nothing, not even a range check
    EXPECT_EQ(same[0], 0.3f);
    // Once the power is not 1, a range ending at 2 on a one-element vector is refused.
    EXPECT_THROW(calcRmPow(same, 2.0f, 0, 2), ZvoAssertException);
}

TEST(MaskShaping, TheDcLobeTakesTheSmallestOfItsGains) {
    struct Case {
        std::vector<float> rm;
        std::vector<float> expected;
    };
    // The cases show that the lobe spans bins 0 to 2 and takes their minimum. This holds even when
    // a bin outside the lobe is lower, as in the last case.
    for (const auto& [rm, expected] : std::vector<Case>{
             {{0.5f, 0.2f, 0.9f, 0.7f}, {0.2f, 0.2f, 0.2f, 0.7f}},  // bin 3 is outside the lobe
             {{0.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},  // a null DC bin nulls the lobe
             {{0.3f, 0.6f, 0.1f}, {0.1f, 0.1f, 0.1f}},
             {{0.4f, 0.4f, 0.4f, 0.1f}, {0.4f, 0.4f, 0.4f, 0.1f}},
         }) {
        std::vector<float> shaped = rm;
        flattenDcLobe(shaped, kDcLobeBins);
        EXPECT_EQ(shaped, expected);
    }
    std::vector<float> shorter{0.5f, 0.2f};
    // A vector shorter than the lobe is refused, and so is a lobe of width 0.
    EXPECT_THROW(flattenDcLobe(shorter, kDcLobeBins), ZvoAssertException);
    EXPECT_THROW(flattenDcLobe(shorter, 0), ZvoAssertException);
}

TEST(MaskShaping, ModifyThresholdAndSmooth) {
    const double a = 1, b = 3, c = 0.05;
    std::vector<float> v{0.0f, 0.05f, 0.5f};
    calcRmModify(a, b, c, v);
    const auto reference = [&](double x) {
        return x * x / (std::exp(-b * (x - c) / c) + 1) + x / (std::exp(a * (x - c) / c) + 1);
    };
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    // At x = c both exponentials are exp(0) = 1, so each term halves: 0.0025 / 2 + 0.05 / 2 =
    // 0.02625.
    EXPECT_FLOAT_EQ(v[1], static_cast<float>(0.05 * 0.05 / 2 + 0.05 / 2));
    // At 0.5 the first exponent is -27, which leaves about 0.25. The second term is 0.5 / (e^9 +
    // 1), about 6e-5, which stays inside the 1e-3 bound.
    EXPECT_FLOAT_EQ(v[2], static_cast<float>(reference(0.5)));
    EXPECT_NEAR(v[2], 0.25, 1e-3);  // x^2 well above c

    std::vector<float> rm{0.25f, 0.5f, 0.9f};
    applyRmThreshold(rm, 0.5f);
    // Only the gain below the threshold changes, with 0.25 becoming 0.125. A gain equal to the
    // threshold stays as it is.
    EXPECT_EQ(rm, (std::vector<float>{0.125f, 0.5f, 0.9f}));
    std::vector<float> empty;
    EXPECT_THROW(applyRmThreshold(empty, 0.5f), ZvoAssertException);

    std::vector<float> current{1.0f, 0.0f};
    calcRmSmooth({0.0f, 1.0f}, current, 2, 0.25f);
    // Each bin ends as 0.25 of its current value plus 0.75 of the first vector's: 0.25 * 1 + 0.75
    // * 0 = 0.25 and 0.25 * 0 + 0.75 * 1 = 0.75.
    EXPECT_EQ(current, (std::vector<float>{0.25f, 0.75f}));
    EXPECT_THROW(calcRmSmooth({0.0f}, current, 2, 0.25f), ZvoAssertException);
}

TEST(OutputShaping, VolumeUpAndClipFix) {
    std::vector<float> v{100.0f, -200.0f};
    applyVolumeUp(v, 50.0f);
    // A volume of 50 scales every sample by 1.5.
    EXPECT_EQ(v, (std::vector<float>{150.0f, -300.0f}));

    // Only the largest signed value counts: -300 is not a peak above 100.
    applyClipFix(v, 100.0f);
    // The peak 150 exceeds 100, so both samples scale by 100 / 150, and -300 becomes -200.
    EXPECT_FLOAT_EQ(v[0], 100.0f);
    EXPECT_FLOAT_EQ(v[1], -200.0f);
    std::vector<float> quiet{-50000.0f, 10.0f};
    applyClipFix(quiet, 100.0f);
    // The largest signed value is 10, which is under the limit, so even -50000 is left alone.
    EXPECT_EQ(quiet, (std::vector<float>{-50000.0f, 10.0f}));
    std::vector<float> empty;
    EXPECT_THROW(applyClipFix(empty, 1.0f), ZvoAssertException);
}
