/*
 * Checks the argument guards and arithmetic of three low-level kernels: MklMatrixOps (sgemv and
 * sgemm), MklVectorOps (element-wise float operations and a dot product) and
 * NonOptimizedVectorExtOps (scalar rules, activations, blends and complex operations). Refusal
 * tests wrap each bad call in a lambda and pass it, with its full message, to expectThrowExactly.
 * Where several guards could fire, the message also fixes which one fires first. Value tests
 * compare outputs with the definition computed inline: exactly for single float operations, and
 * within a tolerance where the reference is computed in double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <vector>

#include "common/ZvoException.h"
#include "mlops/MklMatrixOps.h"
#include "mlops/MklVectorOps.h"
#include "mlops/NonOptimizedVectorExtOps.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::BLAS {
namespace {

using COMMON::ZvoInvalidParameterException;
using TEST::expectThrowExactly;

// Argument order follows the CBLAS shape. sgemv takes layout, transpose, m, n, alpha, A, lda, x,
// beta, y. sgemm takes layout, transA, transB, m, n, k, alpha, A, lda, B, ldb, beta, C, ldc. The
// buffers only need to be non-null here.
TEST(MklMatrixOpsTest, RefusesNullsAndShortLeadingDimensionsInOrder) {
    MklMatrixOps ops;
    const std::vector<float> m(64, 1.0f);
    std::vector<float> out(64);
    const float* A = m.data();
    float* C = out.data();
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // For sgemv with m = 2 and n = 3, layout 0 requires lda ≥ n and layout 1 requires lda ≥ m. For
    // sgemm with m = 2, n = 3 and k = 4 under layout 0, lda must reach 4 (or 2 if A is
    // transposed), ldb must reach 3 (or 4 if B is transposed), and ldc must reach 3. Under layout
    // 1 the roles flip, so ldc = 1 fails against m = 2, and a transposed A with lda = 3 fails
    // against k.
    const Case cases[] = {
        {[&] { ops.sgemv(0, 0, 2, 3, 1, nullptr, 3, A, 0, C); }, "MklMatrixOps::sgemv: nullptr passed as argument"},
        {[&] { ops.sgemv(0, 0, 2, 3, 1, A, 2, A, 0, C); }, "MklMatrixOps::sgemv: lda < std::max(1, n)"},
        {[&] { ops.sgemv(1, 0, 2, 3, 1, A, 1, A, 0, C); }, "MklMatrixOps::sgemv: lda < std::max(1, m)"},
        {[&] { ops.sgemm(0, 0, 0, 2, 3, 4, 1, A, 4, A, 3, 0, nullptr, 3); },
         "MklMatrixOps::sgemm: nullptr passed as argument"},
        // Every leading dimension too small: lda is reported first, then ldb, then ldc.
        {[&] { ops.sgemm(0, 0, 0, 2, 3, 4, 1, A, 3, A, 2, 0, C, 2); }, "MklMatrixOps::sgemm: lda < std::max(1, k)"},
        {[&] { ops.sgemm(0, 1, 0, 2, 3, 4, 1, A, 1, A, 2, 0, C, 2); }, "MklMatrixOps::sgemm: lda < std::max(1, m)"},
        {[&] { ops.sgemm(0, 0, 0, 2, 3, 4, 1, A, 4, A, 2, 0, C, 2); }, "MklMatrixOps::sgemm: ldb < std::max(1, n)"},
        {[&] { ops.sgemm(0, 0, 1, 2, 3, 4, 1, A, 4, A, 3, 0, C, 2); }, "MklMatrixOps::sgemm: ldb < std::max(1, k)"},
        {[&] { ops.sgemm(0, 0, 0, 2, 3, 4, 1, A, 4, A, 3, 0, C, 2); }, "MklMatrixOps::sgemm: ldc < std::max(1, n)"},
        {[&] { ops.sgemm(1, 0, 0, 2, 3, 4, 1, A, 2, A, 4, 0, C, 1); }, "MklMatrixOps::sgemm: ldc < std::max(1, m)"},
        {[&] { ops.sgemm(1, 1, 1, 2, 3, 4, 1, A, 3, A, 2, 0, C, 2); }, "MklMatrixOps::sgemm: lda < std::max(1, k)"},
        // Sizes beyond the kit's 32-bit integers are refused, not truncated.
        {[&] { ops.sgemv(0, 0, 1, 1ull << 32, 1, A, 1ull << 32, A, 0, C); },
         "MklMatrixOps::sgemv: dimension exceeds the BLAS integer range"},
    };
    // Each lambda runs inside expectThrowExactly with its own message. In the last case lda equals
    // n = 2^32, so the leading-dimension guard passes and only the integer-range guard can reject
    // the call.
    for (const Case& testCase : cases) {
        expectThrowExactly<ZvoInvalidParameterException>(testCase.call, testCase.message);
    }
}

// With n = 37, a[i] = 0.5·i − 7 runs from −7 to 11 (zero at i = 14). b[i] = 1.25 + i mod 5 stays
// within 1.25 to 5.25, so every division is by a non-zero value. EXPECT_EQ demands the exact float
// result of each single operation.
TEST(MklVectorOpsTest, ElementWiseKernelsMatchTheirDefinitionsIncludingInPlace) {
    MklVectorOps ops;
    constexpr int n = 37;
    std::vector<float> a(n), b(n), out(n);
    for (int i = 0; i < n; ++i) {
        a[i] = 0.5f * static_cast<float>(i) - 7.0f;
        b[i] = 1.25f + static_cast<float>(i % 5);
    }
    ops.blasVsAdd(n, a.data(), b.data(), out.data());
    for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], a[i] + b[i]);
    ops.blasVsSub(n, a.data(), b.data(), out.data());
    for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], a[i] - b[i]);
    ops.blasVsMul(n, a.data(), b.data(), out.data());
    for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], a[i] * b[i]);
    ops.blasVsDiv(n, a.data(), b.data(), out.data());
    for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], a[i] / b[i]);
    std::vector<float> squared = a;
    // The same buffer is both input and output here, checking the in-place case. This kernel takes
    // input, length, output, rather than length first.
    ops.blasVsSqr(squared.data(), n, squared.data());
    for (int i = 0; i < n; ++i) EXPECT_EQ(squared[i], a[i] * a[i]);

    double dot = 0;
    // The dot product is written through a double pointer, with unit strides. The reference sums
    // the float products in double, and the 1e-3 tolerance allows for a different order or
    // precision of summation.
    ops.blasSdot(n, a.data(), 1, b.data(), 1, &dot);
    double expected = 0;
    for (int i = 0; i < n; ++i) expected += static_cast<double>(a[i]) * b[i];
    EXPECT_NEAR(dot, expected, 1e-3);
}

// Each call has length 1 and one bad argument, so the message alone tells which guard fired.
TEST(MklVectorOpsTest, RefusesNullPointersAndZeroIncrements) {
    MklVectorOps ops;
    float x = 1.0f;
    double result = 0;
    expectThrowExactly<ZvoInvalidParameterException>([&] { ops.blasVsSqr(nullptr, 1, &x); },
                                                     "MklVectorOps::blasVsSqr: nullptr passed as argument");
    expectThrowExactly<ZvoInvalidParameterException>([&] { ops.blasVsAdd(1, &x, nullptr, &x); },
                                                     "MklVectorOps::blasVsAdd: nullptr passed as argument");
    expectThrowExactly<ZvoInvalidParameterException>([&] { ops.blasVsSub(1, &x, &x, nullptr); },
                                                     "MklVectorOps::blasVsSub: nullptr passed as argument");
    expectThrowExactly<ZvoInvalidParameterException>([&] { ops.blasVsMul(1, nullptr, &x, &x); },
                                                     "MklVectorOps::blasVsMul: nullptr passed as argument");
    expectThrowExactly<ZvoInvalidParameterException>([&] { ops.blasVsDiv(1, &x, nullptr, &x); },
                                                     "MklVectorOps::blasVsDiv: nullptr passed as argument");
    expectThrowExactly<ZvoInvalidParameterException>([&] { ops.blasSdot(1, &x, 0, &x, 1, &result); },
                                                     "MklVectorOps::blasSdot: nullptr passed as argument");
    expectThrowExactly<ZvoInvalidParameterException>([&] { ops.blasSdot(1, &x, 1, &x, 1, nullptr); },
                                                     "MklVectorOps::blasSdot: nullptr passed as argument");
}

TEST(NonOptimizedVectorExtOpsTest, ScalarRulesAndMean) {
    NonOptimizedVectorExtOps ops;
    // The remainder takes the sign of the divisor: −1 − 3·floor(−1/3) = −1 + 3 = 2, and 5 −
    // (−3)·floor(5/−3) = 5 − 6 = −1.
    EXPECT_EQ(ops.torchRemainder(-1, 3), 2.0f);
    EXPECT_EQ(ops.torchRemainder(5, -3), -1.0f);
    // A NaN divisor yields NaN instead of being refused, since NaN never compares equal to zero.
    EXPECT_TRUE(std::isnan(ops.torchRemainder(1, std::numeric_limits<float>::quiet_NaN())));
    // Negative zero compares equal to zero, so −0.0f is refused just like 0.
    expectThrowExactly<ZvoInvalidParameterException>([&] { ops.torchRemainder(1, -0.0f); },
                                                     "NonOptimizedVectorExtOps::torchRemainder: b == 0");

    const float values[] = {1, 2};
    EXPECT_EQ(ops.vectorMean(values, 2), 1.5f);
    expectThrowExactly<ZvoInvalidParameterException>(
        [&] { ops.vectorMean(values, 0); }, "NonOptimizedVectorExtOps::vectorMean: size 0 passed as argument");
    // With both a null pointer and size 0 the null message is expected, so the pointer guard runs
    // before the size guard.
    expectThrowExactly<ZvoInvalidParameterException>(
        [&] { ops.vectorMean(nullptr, 0); }, "NonOptimizedVectorExtOps::vectorMean: nullptr passed as argument");
}

// Inputs span ±float max, values where exp overflows float, and both signed zeros. Since
// EXPECT_NEAR fails when its value is NaN, the loop also checks that no output is NaN.
TEST(NonOptimizedVectorExtOpsTest, ActivationsAgreeWithDoubleReferenceAndNeverGiveNaN) {
    NonOptimizedVectorExtOps ops;
    const float big = std::numeric_limits<float>::max();
    const std::vector<float> x{-big, -1000.0f, -20.0f, -1.0f, -0.0f, 0.0f, 0.5f, 3.0f, 20.0f, 355.0f, 400.0f, 1000.0f,
                               big};
    std::vector<float> tanhOut(x.size()), sigmoidOut(x.size());
    ops.affectVectorByTanh(x.data(), x.size(), tanhOut.data());
    ops.affectVectorBySigmoid(x.data(), x.size(), sigmoidOut.data());
    for (std::size_t i = 0; i < x.size(); ++i) {
        SCOPED_TRACE(x[i]);
        // The references use double-precision tanh and the logistic function. At ±float max the
        // double exp overflows to infinity or falls to zero, so the logistic reference is exactly
        // 0 or 1.
        EXPECT_NEAR(tanhOut[i], std::tanh(static_cast<double>(x[i])), 1e-7);
        EXPECT_NEAR(sigmoidOut[i], 1.0 / (1.0 + std::exp(-static_cast<double>(x[i]))), 1e-7);
    }

    std::vector<float> relu(x.size());
    ops.affectVectorByRelu(x.data(), x.size(), relu.data());
    // Index 0 holds −float max and index 7 holds 3.
    EXPECT_EQ(relu[0], 0.0f);
    EXPECT_EQ(relu[7], 3.0f);

    const float a[] = {-1, 2};
    const float b[] = {10, 10};
    float sum[2];
    // Each result is max(a, 0) + b: max(−1, 0) + 10 = 10 and max(2, 0) + 10 = 12.
    ops.affectVecAByReluAddVecB(a, 2, b, sum);
    EXPECT_EQ(sum[0], 10.0f);
    EXPECT_EQ(sum[1], 12.0f);
}

TEST(NonOptimizedVectorExtOpsTest, BlendsAndComplexOperations) {
    NonOptimizedVectorExtOps ops;
    using Complex = std::complex<float>;
    const float a[] = {1, 2};
    const float b[] = {3, 5};
    const float c[] = {0.25f, 1.0f};
    float out[2];
    // Each element blends as c·a + (1 − c)·b. The first gives 0.25·1 + 0.75·3 = 2.5; with c = 1
    // the second is a itself, 2.
    ops.vectorSymmetricSumWithCoefficient(a, 2, c, b, out);
    EXPECT_EQ(out[0], 0.25f * 1 + 0.75f * 3);
    EXPECT_EQ(out[1], 2.0f);
    // One coefficient serves all elements; the expected 1.5 for input 2 with coefficient 0.25
    // equals 2·(1 − 0.25).
    ops.vectorMulBySymmetricCoefficient(a, 2, 0.25f, out);
    EXPECT_EQ(out[1], 1.5f);
    const std::int16_t pcm[] = {-32768, 100};
    // 16-bit samples are multiplied as their integer values, with no scaling: −32768·0.25 = −8192.
    ops.vectorMulVector(pcm, 2, c, out);
    EXPECT_EQ(out[0], -8192.0f);

    const Complex z[] = {{1, 2}, {-3, 0.5f}};
    const Complex w[] = {{0.5f, -1}, {2, 2}};
    Complex product[2];
    ops.vectorMulVector(z, 2, w, product);
    Complex exponent[2];
    ops.vectorExponent(z, 2, exponent);
    float angle[2];
    ops.vectorAngle(z, 2, angle);
    for (int i = 0; i < 2; ++i) {
        // Complex results are compared by the modulus of their difference from the std::complex
        // reference.
        EXPECT_NEAR(std::abs(product[i] - z[i] * w[i]), 0.0f, 1e-6f);
        EXPECT_NEAR(std::abs(exponent[i] - std::exp(z[i])), 0.0f, 1e-5f);
        EXPECT_NEAR(angle[i], std::arg(z[i]), 1e-6f);
    }
    // The casts pick which overload receives the null pointer. The complex overload names itself
    // in its message.
    expectThrowExactly<ZvoInvalidParameterException>(
        [&] { ops.vectorExponent(z, 2, static_cast<Complex*>(nullptr)); },
        "NonOptimizedVectorExtOps::vectorExponent: (complex) nullptr passed as argument");
    expectThrowExactly<ZvoInvalidParameterException>(
        [&] { ops.vectorMulVector(z, 2, static_cast<const float*>(nullptr), product); },
        "NonOptimizedVectorExtOps::vectorMulVector: nullptr passed as argument");
}

}  // namespace
}  // namespace MURMO::BLAS
