/*
 * Pins the conversions between working-scale floats, which hold 16-bit values, and shorts or
 * unit-range floats: values are clamped to the 16-bit range, NaN becomes 0, infinities go to the
 * nearest limit, and the conversion to short truncates toward zero.
 */
#include "frame_processors/SampleConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace MURMO::Audio::NoiseCancellation;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

TEST(SampleConversion, ToShortClampsAndTruncatesTowardZero) {
    const std::vector<float> cleaned{40000.7f, -40000.0f, -0.9f, 0.9f, 1.9f, -1.9f, 32767.0f, -32768.0f, kNaN, kInf, -kInf};
    std::vector<short> out;
    fromWorkingScale(cleaned, out);
    // Truncation rather than rounding is why -0.9 and 0.9 both give 0 and 1.9 gives 1.
    EXPECT_EQ(out, (std::vector<short>{32767, -32768, 0, 0, 1, -1, 32767, -32768, 0, 32767, -32768}));
}

TEST(SampleConversion, ToFloatClampsBeforeScalingSoPlusOneIsNeverReached) {
    const std::vector<float> cleaned{40000.0f, -40000.0f, 16384.0f, kNaN};
    std::vector<float> out;
    fromWorkingScale(cleaned, out);
    // Clamping to 32767 before dividing by 32768 caps the result at 32767/32768, while -32768
    // gives exactly -1.0. 16384 gives 0.5.
    EXPECT_EQ(out, (std::vector<float>{32767.0f / 32768.0f, -1.0f, 0.5f, 0.0f}));

    fromWorkingScaleToUnit(cleaned, out);  // scaled first, then clamped to [-1, 1]
    EXPECT_EQ(out, (std::vector<float>{1.0f, -1.0f, 0.5f, 0.0f}));
}

TEST(SampleConversion, InputsEnterInSixteenBitScale) {
    std::vector<float> working;
    toWorkingScale(std::vector<short>{-32768, 7, 32767}, working);
    EXPECT_EQ(working, (std::vector<float>{-32768.0f, 7.0f, 32767.0f}));

    // Unit-range floats are multiplied by 32768, so 1.5 becomes 49152 and -0.25 becomes -8192, and
    // after clampToShortRange the NaN reads 0.
    toWorkingScale(std::vector<float>{1.5f, -0.25f, kNaN}, working);
    clampToShortRange(working);
    EXPECT_EQ(working[0], 32767.0f);  // 49152 clamped
    EXPECT_EQ(working[1], -8192.0f);
    EXPECT_EQ(working[2], 0.0f);
}
