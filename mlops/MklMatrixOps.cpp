/*
 * Wraps the CBLAS sgemv and sgemm calls. Each call checks its pointers, then its leading
 * dimensions against the stored matrix shape, then that every size fits blasint, and only then
 * narrows the sizes and calls the kit. Vector increments are fixed at 1.
 */
#include "mlops/MklMatrixOps.h"

#include <cblas.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "common/ZvoException.h"

namespace MURMO::BLAS {

using MURMO::COMMON::ZvoInvalidParameterException;

namespace {

// Any layout other than RowMajor is taken as column-major.
CBLAS_ORDER toOrder(int layout) {
    return layout == MatrixLayout::RowMajor ? CblasRowMajor : CblasColMajor;
}

// Values other than None and Transposed request the conjugate transpose.
CBLAS_TRANSPOSE toTranspose(int trans) {
    switch (trans) {
    case MatrixTranspose::None:
        return CblasNoTrans;
    case MatrixTranspose::Transposed:
        return CblasTrans;
    default:
        return CblasConjTrans;
    }
}

void requireKitRange(std::string_view operation, std::initializer_list<std::size_t> sizes) {
    for (std::size_t size : sizes) {
        // This runs before the casts at the call sites, so a size above the blasint maximum is
        // refused instead of wrapping to a smaller or negative value.
        if (size > static_cast<std::size_t>(std::numeric_limits<blasint>::max())) {
            throw ZvoInvalidParameterException(std::string(operation) + ": dimension exceeds the BLAS integer range");
        }
    }
}

void requireLeading(std::size_t leading, std::size_t bound, const char* message) {
    // The floor of 1 holds even for an empty dimension: bound 0 with leading 0 is refused, and
    // leading 1 is accepted.
    if (leading < std::max<std::size_t>(1, bound)) {
        throw ZvoInvalidParameterException(message);
    }
}

}  // namespace

void MklMatrixOps::sgemv(int layout, int trans, std::size_t m, std::size_t n, float alpha, const float* A,
                         std::size_t lda, const float* x, float beta, float* y) {
    if (A == nullptr || x == nullptr || y == nullptr) {
        throw ZvoInvalidParameterException("MklMatrixOps::sgemv: nullptr passed as argument");
    }
    // The bound follows the stored m-by-n matrix, not trans: a row-major row holds n floats and a
    // column-major column holds m.
    if (layout == MatrixLayout::RowMajor) {
        requireLeading(lda, n, "MklMatrixOps::sgemv: lda < std::max(1, n)");
    } else {
        requireLeading(lda, m, "MklMatrixOps::sgemv: lda < std::max(1, m)");
    }
    requireKitRange("MklMatrixOps::sgemv", {m, n, lda});
    cblas_sgemv(toOrder(layout), toTranspose(trans), static_cast<blasint>(m), static_cast<blasint>(n), alpha, A,
                static_cast<blasint>(lda), x, 1, beta, y, 1);
}

void MklMatrixOps::sgemm(int layout, int transA, int transB, std::size_t m, std::size_t n, std::size_t k,
                         float alpha, const float* A, std::size_t lda, const float* B, std::size_t ldb, float beta,
                         float* C, std::size_t ldc) {
    if (A == nullptr || B == nullptr || C == nullptr) {
        throw ZvoInvalidParameterException("MklMatrixOps::sgemm: nullptr passed as argument");
    }
    const bool rowMajor = layout == MatrixLayout::RowMajor;
    // A is stored k wide per line when it is row-major and untransposed, or column-major and
    // transposed. For example, row-major with transA None, m = 2 and k = 3 needs lda >= 3. Any
    // transA other than None counts as transposed here.
    if (rowMajor == (transA == MatrixTranspose::None)) {
        requireLeading(lda, k, "MklMatrixOps::sgemm: lda < std::max(1, k)");
    } else {
        requireLeading(lda, m, "MklMatrixOps::sgemm: lda < std::max(1, m)");
    }
    if (rowMajor == (transB == MatrixTranspose::None)) {
        requireLeading(ldb, n, "MklMatrixOps::sgemm: ldb < std::max(1, n)");
    } else {
        requireLeading(ldb, k, "MklMatrixOps::sgemm: ldb < std::max(1, k)");
    }
    // C is never transposed, so only the layout decides its bound.
    if (rowMajor) {
        requireLeading(ldc, n, "MklMatrixOps::sgemm: ldc < std::max(1, n)");
    } else {
        requireLeading(ldc, m, "MklMatrixOps::sgemm: ldc < std::max(1, m)");
    }
    requireKitRange("MklMatrixOps::sgemm", {m, n, k, lda, ldb, ldc});
    cblas_sgemm(toOrder(layout), toTranspose(transA), toTranspose(transB), static_cast<blasint>(m),
                static_cast<blasint>(n), static_cast<blasint>(k), alpha, A, static_cast<blasint>(lda), B,
                static_cast<blasint>(ldb), beta, C, static_cast<blasint>(ldc));
}

}  // namespace MURMO::BLAS
