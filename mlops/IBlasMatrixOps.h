#pragma once

#include <cstddef>

namespace MURMO::BLAS {

// Storage order of a matrix argument.
namespace MatrixLayout {
inline constexpr int RowMajor = 0;
inline constexpr int ColumnMajor = 1;
}  // namespace MatrixLayout

// How a matrix argument enters a product.
namespace MatrixTranspose {
inline constexpr int None = 0;
inline constexpr int Transposed = 1;
inline constexpr int ConjugateTransposed = 2;
}  // namespace MatrixTranspose

// Single-precision matrix products with the CBLAS meaning of the same names;
// vector increments are 1. Implementations throw ZvoInvalidParameterException
// for a null matrix or vector and for a leading dimension that is too small.
class IBlasMatrixOps {
public:
    virtual ~IBlasMatrixOps() = default;

    // y = alpha * op(A) * x + beta * y, A of m rows and n columns.
    virtual void sgemv(int layout, int trans, std::size_t m, std::size_t n, float alpha, const float* A,
                       std::size_t lda, const float* x, float beta, float* y) = 0;

    // C = alpha * op(A) * op(B) + beta * C, C of m x n, k the inner dimension.
    virtual void sgemm(int layout, int transA, int transB, std::size_t m, std::size_t n, std::size_t k, float alpha,
                       const float* A, std::size_t lda, const float* B, std::size_t ldb, float beta, float* C,
                       std::size_t ldc) = 0;
};

}  // namespace MURMO::BLAS
