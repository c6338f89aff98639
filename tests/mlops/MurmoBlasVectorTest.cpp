/*
 * Checks the std::vector and pointer forms of MurmoBlas's vector helpers: element-wise sums and
 * products, scalar forms, activations, coefficient blends, mean and RMS. The fixture builds a
 * fresh MurmoBlas through create for each test. Results are compared exactly. Refusals are checked
 * with their full messages, which also fix which check fires first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "common/ZvoException.h"
#include "mlops/MurmoBlas.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::BLAS {
namespace {

using COMMON::ZvoInvalidParameterException;
using TEST::expectThrowExactly;
using Vector = std::vector<float>;

class MurmoBlasVectorTest : public testing::Test {
protected:
    std::shared_ptr<MurmoBlas> blas = MurmoBlas::create();
};

TEST_F(MurmoBlasVectorTest, ElementWiseFormsComputeAndResizeTheOutput) {
    // out starts with 7 entries of 9; each call resizes it to the input length.
    Vector out(7, 9.0f);
    blas->vectorPlusVector({1, 2, 3}, {10, 20, 30}, out);
    EXPECT_EQ(out, (Vector{11, 22, 33}));
    blas->vectorMultVector({1, 2}, {3, 4}, out);
    EXPECT_EQ(out, (Vector{3, 8}));
    blas->vectorMulScalar({1, -2}, 0.5f, out);
    EXPECT_EQ(out, (Vector{0.5f, -1}));
    blas->vectorPlusAlpha({1, -2, 4}, 1.0f, out);
    EXPECT_EQ(out, (Vector{2, -1, 5}));
    blas->affectV1ByReluAddV2({-1, 2}, {10, 10}, out);
    EXPECT_EQ(out, (Vector{10, 12}));
    blas->affectVectorBySigmoid({0, 1}, out);
    EXPECT_EQ(out, (Vector{0.5f, static_cast<float>(1.0 / (1.0 + std::exp(-1.0)))}));

    std::vector<std::complex<float>> complexOut;
    // A complex vector times a real one scales both parts: (3 − 4i)·0.5 = 1.5 − 2i.
    blas->vectorMultVector(std::vector<std::complex<float>>{{1, 2}, {3, -4}}, {2, 0.5f}, complexOut);
    EXPECT_EQ(complexOut, (std::vector<std::complex<float>>{{2, 4}, {1.5f, -2}}));

    // An empty first input gives an empty output, whatever the second holds.
    blas->vectorPlusVector({}, {1, 2}, out);
    EXPECT_TRUE(out.empty());
    blas->vectorMultVector({}, {1}, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(MurmoBlasVectorTest, PointerFormsCheckPointersThenSizes) {
    const float x[] = {4, 8, 12, 16};
    float out[4];
    // Pointer forms take each array followed by its length, with the output last.
    blas->vectorPlusVector(x, 4, x, 4, out, 4);
    EXPECT_EQ(out[3], 32.0f);
    // With lengths 4 and 3 and a null output, the null message wins, so pointers are checked
    // before sizes.
    expectThrowExactly<ZvoInvalidParameterException>([&] { blas->vectorPlusVector(x, 4, x, 3, nullptr, 4); },
                                                     "MurmoBlas::vectorPlusVector: nullptr passed as argument");
    // An output length of 3 against inputs of 4 is reported with the equal-sizes message.
    expectThrowExactly<ZvoInvalidParameterException>(
        [&] { blas->vectorPlusVector(x, 4, x, 4, out, 3); },
        "MurmoBlas::vectorPlusVector: sizes of input vectors are not equal");

    const float one[] = {0.25f};
    // A single coefficient applies to every element. The expected values match x·(1 − c): 4·0.75 =
    // 3 and 16·0.75 = 12.
    blas->vectorMultiplyBySymmetricCoefficient(x, 4, one, 1, out, 4);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[3], 12.0f);
    const float each[] = {0, 0.5f, 1, 0.75f};
    // With one coefficient per element: 8·(1 − 0.5) = 4 and 12·(1 − 1) = 0.
    blas->vectorMultiplyBySymmetricCoefficient(x, 4, each, 4, out, 4);
    EXPECT_EQ(out[1], 4.0f);
    EXPECT_EQ(out[2], 0.0f);
    // Two coefficients for four elements are neither one nor one per element.
    expectThrowExactly<ZvoInvalidParameterException>(
        [&] { blas->vectorMultiplyBySymmetricCoefficient(x, 4, each, 2, out, 4); },
        "MurmoBlas::vectorMultiplyBySymmetricCoefficient: incorrect vectors' size.");
    // A null coefficient array is reported before its size of 2 is checked.
    expectThrowExactly<ZvoInvalidParameterException>(
        [&] { blas->vectorMultiplyBySymmetricCoefficient(x, 4, nullptr, 2, out, 4); },
        "MurmoBlas::vectorMultiplyBySymmetricCoefficient: nullptr passed as argument");
}

TEST_F(MurmoBlasVectorTest, SymmetricSumBlendsWithOneOrEveryCoefficient) {
    const Vector a{1, 2, 3};
    const Vector b{7, 8, 9};
    Vector out;
    // out = c·a + (1 − c)·b, so c = 1 gives a and c = 0 gives b.
    blas->vectorSymmetricSumWithCoefficient(a, {1}, b, out);
    EXPECT_EQ(out, a);
    blas->vectorSymmetricSumWithCoefficient(a, {0}, b, out);
    EXPECT_EQ(out, b);
    // Per element: 1, then 8, then 0.5·3 + 0.5·9 = 6.
    blas->vectorSymmetricSumWithCoefficient(a, {1, 0, 0.5f}, b, out);
    EXPECT_EQ(out, (Vector{1, 8, 6}));
    const std::string sizes = "MurmoBlas::vectorSymmetricSumWithCoefficient: incorrect vectors' size.";
    expectThrowExactly<ZvoInvalidParameterException>(
        [&] { blas->vectorSymmetricSumWithCoefficient(a, {1}, {1, 2}, out); }, sizes);
    expectThrowExactly<ZvoInvalidParameterException>(
        [&] { blas->vectorSymmetricSumWithCoefficient(a, {1, 0}, b, out); }, sizes);
}

TEST_F(MurmoBlasVectorTest, MeanAndRms) {
    EXPECT_EQ(blas->vectorMean({1, 2}), 1.5f);
    // The mean of squares is (9 + 16) / 2 = 12.5; the expected result is its root plus 1e-6.
    EXPECT_EQ(blas->vectorRMS({3, 4}), std::sqrt(12.5f) + 0.000001f);
    expectThrowExactly<ZvoInvalidParameterException>([&] { blas->vectorRMS({}); },
                                                     "MurmoBlas::vectorRMS: input vector is empty");
    expectThrowExactly<ZvoInvalidParameterException>([&] { blas->vectorMean({}); },
                                                     "MurmoBlas::vectorMean: input vector is empty");
}

TEST_F(MurmoBlasVectorTest, RefusalsOfTheActivationForms) {
    Vector out;
    expectThrowExactly<ZvoInvalidParameterException>([&] { blas->vectorMultVector({1, 2}, {1}, out); },
                                                     "MurmoBlas::vectorMultVector: sizes of input vectors are not equal");
    expectThrowExactly<ZvoInvalidParameterException>([&] { blas->affectV1ByReluAddV2({1}, {1, 2}, out); },
                                                     "MurmoBlas::affectV1ByReluAddV2: incorrect vectors' size.");
    // Two empty inputs of equal size get the emptiness message.
    expectThrowExactly<ZvoInvalidParameterException>([&] { blas->affectV1ByReluAddV2({}, {}, out); },
                                                     "MurmoBlas::affectV1ByReluAddV2: vectors should not be empty.");
    expectThrowExactly<ZvoInvalidParameterException>([&] { blas->affectVectorBySigmoid({}, out); },
                                                     "MurmoBlas::affectVectorBySigmoid: empty vector.");
}

}  // namespace
}  // namespace MURMO::BLAS
