/*
 * Checks the shapes, sizes and pointers for each operation and routes it to one of three shared
 * operation objects. Matrix products go to the matrix ops; squares, sums and real products go to
 * the element-wise kit; everything else goes to the extension ops. matMul turns its row-major
 * matrices into one sgemv when either result dimension is 1, and into sgemm otherwise. It copies
 * the bias into C first, so the kit adds it through beta.
 */
#include "mlops/MurmoBlas.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "common/ZvoException.h"
#include "mlops/MklMatrixOps.h"
#include "mlops/MklVectorOps.h"
#include "mlops/NonOptimizedVectorExtOps.h"

namespace MURMO::BLAS {

using MURMO::COMMON::ZvoInvalidParameterException;

namespace {

// The element-wise kit operations count in int.
int kitCount(std::size_t n, const char* operation) {
    // The check comes before the narrowing cast, because a wrapped count would be negative or too
    // small. For example, 2^31 elements are refused and 2^31 - 1 pass.
    if (n > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw ZvoInvalidParameterException(std::string(operation) + ": vector exceeds 2^31 - 1 elements");
    }
    return static_cast<int>(n);
}

}  // namespace

std::shared_ptr<MurmoBlas> MurmoBlas::create() {
    // Each call builds three new operation objects, so separate instances share nothing.
    return std::make_shared<MurmoBlas>(std::make_shared<MklMatrixOps>(), std::make_shared<MklVectorOps>(),
                                       std::make_shared<NonOptimizedVectorExtOps>());
}

MurmoBlas::MurmoBlas(std::shared_ptr<IBlasMatrixOps> matrixOps, std::shared_ptr<IBlasVectorOps> vectorOps,
                     std::shared_ptr<IVectorExtOps> extOps)
    : matrixOps(std::move(matrixOps)), vectorOps(std::move(vectorOps)), extOps(std::move(extOps)) {}

// Releases the operation objects in reverse order of declaration, which is the order the members
// would be destroyed in anyway.
MurmoBlas::~MurmoBlas() {
    extOps.reset();
    vectorOps.reset();
    matrixOps.reset();
}

void MurmoBlas::matMul(const float* A, std::size_t rowsA, std::size_t colsA, bool transA, const float* B,
                       std::size_t rowsB, std::size_t colsB, bool transB, const float* bias, std::size_t biasRows,
                       std::size_t biasCols, float* C, std::size_t rowsC, std::size_t colsC) {
    // Zero dimensions are checked before the pointers, so an empty matrix with a null pointer is
    // reported as empty.
    if (rowsA == 0 || colsA == 0 || rowsB == 0 || colsB == 0) {
        throw ZvoInvalidParameterException("MurmoBlas::matMul: matrices should not be empty.");
    }
    if (A == nullptr || B == nullptr || C == nullptr) {
        throw ZvoInvalidParameterException("MurmoBlas::matMul: matrices' should be specified.");
    }
    // op(A) is M by K and op(B) is KB by N. For example, A stored 3x2 with transA gives M = 2 and
    // K = 3.
    const std::size_t M = transA ? colsA : rowsA;
    const std::size_t K = transA ? rowsA : colsA;
    const std::size_t KB = transB ? colsB : rowsB;
    const std::size_t N = transB ? rowsB : colsB;
    if (K != KB) {
        throw ZvoInvalidParameterException("MurmoBlas::matMul: incorrect matrices' dimensions.");
    }
    if (rowsC != M || colsC != N) {
        throw ZvoInvalidParameterException("MurmoBlas::matMul: incorrect output matrix's dimensions.");
    }
    // The bias must be exactly rowsC by colsC; a row or column is not broadcast.
    if (bias != nullptr && (biasRows != rowsC || biasCols != colsC)) {
        throw ZvoInvalidParameterException("MurmoBlas::matMul: incorrect bias matrix's dimensions.");
    }

    float beta = 0.0f;
    if (bias != nullptr) {
        // memmove copies even a bias that partly overlaps C. With beta 1 the kit then computes C =
        // op(A) * op(B) + bias; without a bias, beta stays 0 and C's old contents do not enter the
        // result.
        if (bias != C) {
            std::memmove(C, bias, biasRows * biasCols * sizeof(float));
        }
        beta = 1.0f;
    }
    constexpr float alpha = 1.0f;
    const int noTrans = MatrixTranspose::None;
    const int trans = MatrixTranspose::Transposed;
    // A 1-row result is a row vector times op(B), computed as op(B)^T times A's K contiguous
    // floats. So an untransposed B needs the transposed gemv and a transposed B needs the plain
    // one. For example, A 1x3 and B 3x4 run the transposed gemv over B with lda 4, giving 4 values
    // in C.
    if (M == 1) {
        matrixOps->sgemv(MatrixLayout::RowMajor, transB ? noTrans : trans, rowsB, colsB, alpha, B, colsB, A, beta, C);
    } else if (N == 1) {
        // A 1-column result is op(A) times B's K contiguous floats, whether B is stored K x 1 or,
        // when transposed, 1 x K.
        matrixOps->sgemv(MatrixLayout::RowMajor, transA ? trans : noTrans, rowsA, colsA, alpha, A, colsA, B, beta, C);
    } else {
        // The leading dimensions are the stored column counts: transA ? M : K equals colsA, and
        // transB ? K : N equals colsB.
        matrixOps->sgemm(MatrixLayout::RowMajor, transA ? trans : noTrans, transB ? trans : noTrans, M, N, K, alpha,
                         A, transA ? M : K, B, transB ? K : N, beta, C, colsC);
    }
}

void MurmoBlas::vectorMultVector(const std::vector<float>& a, const std::vector<float>& b, std::vector<float>& out) {
    // An empty a clears out and returns before b's size is compared.
    out.resize(a.size());
    if (a.empty()) {
        return;
    }
    if (a.size() != b.size()) {
        throw ZvoInvalidParameterException("MurmoBlas::vectorMultVector: sizes of input vectors are not equal");
    }
    vectorOps->blasVsMul(kitCount(a.size(), "MurmoBlas::vectorMultVector"), a.data(), b.data(), out.data());
}

void MurmoBlas::vectorMultVector(const std::vector<std::complex<float>>& a, const std::vector<float>& b,
                                 std::vector<std::complex<float>>& out) {
    out.resize(a.size());
    if (a.empty()) {
        return;
    }
    if (a.size() != b.size()) {
        throw ZvoInvalidParameterException("MurmoBlas::vectorMultVector: sizes of input vectors are not equal");
    }
    // The count stays size_t here, because the complex product goes to the extension ops rather
    // than the int-counted kit.
    extOps->vectorMulVector(a.data(), a.size(), b.data(), out.data());
}

void MurmoBlas::vectorPlusVector(const std::vector<float>& a, const std::vector<float>& b, std::vector<float>& out) {
    out.resize(a.size());
    if (a.empty()) {
        return;
    }
    if (a.size() != b.size()) {
        throw ZvoInvalidParameterException("MurmoBlas::vectorPlusVector: sizes of input vectors are not equal");
    }
    vectorOps->blasVsAdd(kitCount(a.size(), "MurmoBlas::vectorPlusVector"), a.data(), b.data(), out.data());
}

void MurmoBlas::vectorPlusVector(const float* a, std::size_t na, const float* b, std::size_t nb, float* out,
                                 std::size_t nout) {
    if (a == nullptr || b == nullptr || out == nullptr) {
        throw ZvoInvalidParameterException("MurmoBlas::vectorPlusVector: nullptr passed as argument");
    }
    // The raw-pointer form has no empty shortcut: na = nb = nout = 0 still reaches the kit with
    // count 0.
    if (na != nb || na != nout) {
        throw ZvoInvalidParameterException("MurmoBlas::vectorPlusVector: sizes of input vectors are not equal");
    }
    vectorOps->blasVsAdd(kitCount(na, "MurmoBlas::vectorPlusVector"), a, b, out);
}

void MurmoBlas::vectorMultiplyBySymmetricCoefficient(const float* x, std::size_t nx, const float* coef,
                                                     std::size_t ncoef, float* out, std::size_t nout) {
    if (x == nullptr || coef == nullptr || out == nullptr) {
        throw ZvoInvalidParameterException(
            "MurmoBlas::vectorMultiplyBySymmetricCoefficient: nullptr passed as argument");
    }
    // A single coefficient is applied to every element. For example, nx = 4 accepts ncoef 1 or 4
    // and refuses 2; when nx is 1, both forms agree and the scalar path is taken.
    if (nx != nout || (ncoef != nx && ncoef != 1)) {
        throw ZvoInvalidParameterException("MurmoBlas::vectorMultiplyBySymmetricCoefficient: incorrect vectors' size.");
    }
    if (ncoef == 1) {
        extOps->vectorMulBySymmetricCoefficient(x, nx, coef[0], out);
    } else {
        extOps->vectorMulBySymmetricCoefficient(x, nx, coef, out);
    }
}

void MurmoBlas::vectorSymmetricSumWithCoefficient(const std::vector<float>& a, const std::vector<float>& coef,
                                                  const std::vector<float>& b, std::vector<float>& out) {
    // Here out is resized only after the checks pass. Empty a, b and coef still reach the
    // extension ops with n = 0, while an empty coef with a non-empty a is refused.
    const bool scalar = coef.size() == 1;
    if (a.size() != b.size() || (!scalar && a.size() != coef.size())) {
        throw ZvoInvalidParameterException("MurmoBlas::vectorSymmetricSumWithCoefficient: incorrect vectors' size.");
    }
    out.resize(a.size());
    if (scalar) {
        extOps->vectorSymmetricSumWithCoefficient(a.data(), a.size(), coef[0], b.data(), out.data());
    } else {
        extOps->vectorSymmetricSumWithCoefficient(a.data(), a.size(), coef.data(), b.data(), out.data());
    }
}

void MurmoBlas::vectorMulScalar(const std::vector<float>& in, float alpha, std::vector<float>& out) {
    out.resize(in.size());
    if (in.empty()) {
        return;
    }
    extOps->vectorMulScalar(in.data(), in.size(), alpha, out.data());
}

void MurmoBlas::vectorPlusAlpha(const std::vector<float>& in, float alpha, std::vector<float>& out) {
    out.resize(in.size());
    if (in.empty()) {
        return;
    }
    extOps->vectorPlusalpha(in.data(), in.size(), alpha, out.data());
}

// The empty case is refused here, so the extension ops never see n = 0 from this call.
float MurmoBlas::vectorMean(const std::vector<float>& v) {
    if (v.empty()) {
        throw ZvoInvalidParameterException("MurmoBlas::vectorMean: input vector is empty");
    }
    return extOps->vectorMean(v.data(), v.size());
}

float MurmoBlas::vectorRMS(const std::vector<float>& v) {
    std::vector<float> squares;
    return vectorRMS(v, squares);
}

float MurmoBlas::vectorRMS(const std::vector<float>& v, std::vector<float>& squares) {
    if (v.empty()) {
        throw ZvoInvalidParameterException("MurmoBlas::vectorRMS: input vector is empty");
    }
    squares.resize(v.size());
    vectorOps->blasVsSqr(v.data(), kitCount(v.size(), "MurmoBlas::vectorRMS"), squares.data());
    // The 1e-6 is added after the square root, not inside it. For example, v = {3, 4} gives
    // squares {9, 16}, mean 12.5, root about 3.5355339 and result about 3.5355349.
    return std::sqrt(extOps->vectorMean(squares.data(), squares.size())) + 0.000001f;
}

void MurmoBlas::affectV1ByReluAddV2(const std::vector<float>& v1, const std::vector<float>& v2,
                                    std::vector<float>& out) {
    // The size check comes first, so {} against {1} is reported as mismatched sizes, not as empty.
    if (v1.size() != v2.size()) {
        throw ZvoInvalidParameterException("MurmoBlas::affectV1ByReluAddV2: incorrect vectors' size.");
    }
    if (v1.empty()) {
        throw ZvoInvalidParameterException("MurmoBlas::affectV1ByReluAddV2: vectors should not be empty.");
    }
    out.resize(v1.size());
    extOps->affectVecAByReluAddVecB(v1.data(), v1.size(), v2.data(), out.data());
}

void MurmoBlas::affectVectorBySigmoid(const std::vector<float>& in, std::vector<float>& out) {
    if (in.empty()) {
        throw ZvoInvalidParameterException("MurmoBlas::affectVectorBySigmoid: empty vector.");
    }
    out.resize(in.size());
    extOps->affectVectorBySigmoid(in.data(), in.size(), out.data());
}

}  // namespace MURMO::BLAS
