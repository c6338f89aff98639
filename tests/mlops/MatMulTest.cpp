/*
 * Checks MurmoBlas::matMul, which forms op(A)·op(B), optionally plus a bias, into C. Each
 * row-major matrix is given with its stored rows, columns and transpose flag. A randomized sweep
 * compares the result with a naive double-precision product over eight shapes, both transpose
 * flags and three bias forms. A refusal test fixes the order of the argument checks. A gmock
 * double of IBlasMatrixOps, injected through the constructor, records which kernel each shape
 * reaches and with which leading dimensions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "common/ZvoException.h"
#include "mlops/MklVectorOps.h"
#include "mlops/MurmoBlas.h"
#include "mlops/NonOptimizedVectorExtOps.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::BLAS {
namespace {

using COMMON::ZvoInvalidParameterException;
using TEST::expectThrowExactly;

std::vector<float> randomValues(std::size_t n, std::mt19937& generator) {
    std::uniform_real_distribution<float> distribution(-1.0f, 1.0f);
    std::vector<float> values(n);
    for (float& value : values) {
        value = distribution(generator);
    }
    return values;
}

// op(X) element (i, j) of a row-major rows x cols matrix.
double element(const std::vector<float>& x, std::size_t cols, bool trans, std::size_t i, std::size_t j) {
    return trans ? x[j * cols + i] : x[i * cols + j];
}

// None passes no bias, Separate passes a distinct array, and InOutput passes C itself as the bias.
enum class BiasForm { None, Separate, InOutput };

struct Shape {
    std::size_t m, k, n;
};

TEST(MatMulTest, AgreesWithNaiveProductForAllTransposesAndBiasForms) {
    // Shapes with M or N equal to 1 give a one-row or one-column result, which the mock test below
    // shows going through sgemv.
    const Shape shapes[] = {{1, 1, 1}, {1, 3, 2}, {2, 3, 1}, {2, 3, 4}, {5, 1, 3}, {1, 17, 1}, {7, 9, 6}, {33, 20, 17}};
    std::mt19937 generator(7);
    const auto blas = MurmoBlas::create();
    for (const Shape& shape : shapes) {
        for (bool transA : {false, true}) {
            for (bool transB : {false, true}) {
                for (BiasForm form : {BiasForm::None, BiasForm::Separate, BiasForm::InOutput}) {
                    SCOPED_TRACE(testing::Message() << "M=" << shape.m << " K=" << shape.k << " N=" << shape.n
                                                    << " transA=" << transA << " transB=" << transB
                                                    << " bias=" << static_cast<int>(form));
                    // Stored dimensions are the product's, swapped when transposed: for M = 2, K =
                    // 3 and transA, A is stored as 3×2.
                    const std::size_t rowsA = transA ? shape.k : shape.m;
                    const std::size_t colsA = transA ? shape.m : shape.k;
                    const std::size_t rowsB = transB ? shape.n : shape.k;
                    const std::size_t colsB = transB ? shape.k : shape.n;
                    const auto a = randomValues(shape.m * shape.k, generator);
                    const auto b = randomValues(shape.k * shape.n, generator);
                    const auto bias = randomValues(shape.m * shape.n, generator);
                    // InOutput starts C as a copy of the bias and aliases the bias pointer to C.
                    // Otherwise C holds random values that the result must overwrite.
                    std::vector<float> c = form == BiasForm::InOutput ? bias : randomValues(shape.m * shape.n, generator);
                    const float* biasPointer = form == BiasForm::None       ? nullptr
                                               : form == BiasForm::Separate ? bias.data()
                                                                            : c.data();

                    blas->matMul(a.data(), rowsA, colsA, transA, b.data(), rowsB, colsB, transB, biasPointer, shape.m,
                                 shape.n, c.data(), shape.m, shape.n);

                    for (std::size_t i = 0; i < shape.m; ++i) {
                        for (std::size_t j = 0; j < shape.n; ++j) {
                            // With no bias the expected value starts at 0, so any leftover content
                            // in C would show as an error.
                            double expected = form == BiasForm::None ? 0.0 : bias[i * shape.n + j];
                            for (std::size_t p = 0; p < shape.k; ++p) {
                                expected += element(a, colsA, transA, i, p) * element(b, colsB, transB, p, j);
                            }
                            EXPECT_NEAR(c[i * shape.n + j], expected, 1e-5);
                        }
                    }
                }
            }
        }
    }
}

// Each case takes a valid 2×3 by 3×4 product into 2×4 and breaks one rule; the list follows the
// order in which matMul checks them.
TEST(MatMulTest, RefusesInCheckOrderAndLeavesOutputUntouched) {
    const auto blas = MurmoBlas::create();
    const std::vector<float> a(6, 1.0f);
    const std::vector<float> b(12, 1.0f);
    const std::vector<float> bias(8, 1.0f);
    std::vector<float> c(8, 42.0f);
    const std::string prefix = "MurmoBlas::matMul: ";

    struct Case {
        const char* message;
        std::function<void()> call;
    };
    // A null A with zero rows reports emptiness. A transposed 3×4 B becomes 4×3 and no longer
    // matches A's 3 columns. A 1×8 bias has the right count but the wrong shape.
    const Case cases[] = {
        {"matrices should not be empty.",
         [&] { blas->matMul(nullptr, 0, 3, false, b.data(), 3, 4, false, nullptr, 0, 0, c.data(), 2, 4); }},
        {"matrices should not be empty.",
         [&] { blas->matMul(a.data(), 2, 3, false, b.data(), 3, 0, false, nullptr, 0, 0, c.data(), 2, 4); }},
        {"matrices' should be specified.",
         [&] { blas->matMul(a.data(), 2, 3, false, b.data(), 3, 4, false, nullptr, 0, 0, nullptr, 2, 4); }},
        {"incorrect matrices' dimensions.",
         [&] { blas->matMul(a.data(), 2, 3, false, b.data(), 3, 4, true, nullptr, 0, 0, c.data(), 2, 4); }},
        {"incorrect output matrix's dimensions.",
         [&] { blas->matMul(a.data(), 2, 3, false, b.data(), 3, 4, false, nullptr, 0, 0, c.data(), 4, 2); }},
        {"incorrect bias matrix's dimensions.",
         [&] { blas->matMul(a.data(), 2, 3, false, b.data(), 3, 4, false, bias.data(), 1, 8, c.data(), 2, 4); }},
    };
    for (const Case& testCase : cases) {
        expectThrowExactly<ZvoInvalidParameterException>(testCase.call, prefix + testCase.message);
    }
    // No refused call writes to C.
    EXPECT_EQ(c, std::vector<float>(8, 42.0f));
}

class MockMatrixOps : public IBlasMatrixOps {
public:
    MOCK_METHOD(void, sgemv,
                (int, int, std::size_t, std::size_t, float, const float*, std::size_t, const float*, float, float*),
                (override));
    MOCK_METHOD(void, sgemm,
                (int, int, int, std::size_t, std::size_t, std::size_t, float, const float*, std::size_t, const float*,
                 std::size_t, float, float*, std::size_t),
                (override));
};

TEST(MatMulTest, SingleRowOrColumnResultsTakeTheMatrixVectorPath) {
    using testing::_;
    auto ops = std::make_shared<MockMatrixOps>();
    MurmoBlas blas(ops, std::make_shared<MklVectorOps>(), std::make_shared<NonOptimizedVectorExtOps>());
    const std::vector<float> a(12), b(12), bias(8);
    std::vector<float> c(8);
    const float* A = a.data();
    const float* B = b.data();
    float* C = c.data();
    {
        // InSequence requires the five calls in the order listed, one for each matMul call below.
        testing::InSequence order;
        // 1 x 3 by 3 x 2: on B, transposed; with B given as 2 x 3 and transB, untransposed.
        EXPECT_CALL(*ops, sgemv(0, 1, 3u, 2u, 1.0f, B, 2u, A, 0.0f, C));
        EXPECT_CALL(*ops, sgemv(0, 0, 2u, 3u, 1.0f, B, 3u, A, 0.0f, C));
        // 2 x 3 by 3 x 1: on A; a bias makes beta 1.
        EXPECT_CALL(*ops, sgemv(0, 0, 2u, 3u, 1.0f, A, 3u, B, 1.0f, C));
        // 2 x 3 by 3 x 4: matrix-matrix with lda 3, ldb 4, ldc 4; transposed A given as 3 x 2.
        EXPECT_CALL(*ops, sgemm(0, 0, 0, 2u, 4u, 3u, 1.0f, A, 3u, B, 4u, 0.0f, C, 4u));
        EXPECT_CALL(*ops, sgemm(0, 1, 1, 2u, 4u, 3u, 1.0f, A, 2u, B, 3u, 0.0f, C, 4u));
    }
    // For 1×3 by 3×2, matMul computes the product as Bᵀ·a, with B stored 3×2 and lda 2.
    blas.matMul(A, 1, 3, false, B, 3, 2, false, nullptr, 0, 0, C, 1, 2);
    blas.matMul(A, 1, 3, false, B, 2, 3, true, nullptr, 0, 0, C, 1, 2);
    // A 2×1 bias makes beta 1 in the sgemv call.
    blas.matMul(A, 2, 3, false, B, 3, 1, false, bias.data(), 2, 1, C, 2, 1);
    blas.matMul(A, 2, 3, false, B, 3, 4, false, nullptr, 0, 0, C, 2, 4);
    // A is stored 3×2 and B 4×3, both transposed; lda and ldb are their stored column counts, 2
    // and 3.
    blas.matMul(A, 3, 2, true, B, 4, 3, true, nullptr, 0, 0, C, 2, 4);
}

}  // namespace
}  // namespace MURMO::BLAS
