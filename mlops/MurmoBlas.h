#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

#include "mlops/IBlasMatrixOps.h"
#include "mlops/IBlasVectorOps.h"
#include "mlops/IVectorExtOps.h"

namespace MURMO::BLAS {

// The engine's entry point for float vector and matrix arithmetic: checks its
// arguments and delegates to its three operation objects. Every refusal throws
// ZvoInvalidParameterException naming the operation; where an operation resizes
// its output first, the output is already resized when a later check refuses.
// Vectors passed to the element-wise kit operations (vectorMultVector,
// vectorPlusVector, vectorRMS) hold at most 2^31 - 1 elements.
class MurmoBlas {
public:
    // A new instance over the OpenBLAS matrix operations, our element-wise
    // kernels and the plain-loop extensions. Allocation failure propagates.
    static std::shared_ptr<MurmoBlas> create();

    // Over the given operation objects, which must not be null.
    MurmoBlas(std::shared_ptr<IBlasMatrixOps> matrixOps, std::shared_ptr<IBlasVectorOps> vectorOps,
              std::shared_ptr<IVectorExtOps> extOps);
    ~MurmoBlas();

    // C = op(A) * op(B) (+ bias), all row-major with leading dimension = cols.
    // bias may be null (no bias) or C itself (bias already in C).
    void matMul(const float* A, std::size_t rowsA, std::size_t colsA, bool transA, const float* B, std::size_t rowsB,
                std::size_t colsB, bool transB, const float* bias, std::size_t biasRows, std::size_t biasCols,
                float* C, std::size_t rowsC, std::size_t colsC);

    void vectorMultVector(const std::vector<float>& a, const std::vector<float>& b, std::vector<float>& out);
    void vectorMultVector(const std::vector<std::complex<float>>& a, const std::vector<float>& b,
                          std::vector<std::complex<float>>& out);
    void vectorPlusVector(const std::vector<float>& a, const std::vector<float>& b, std::vector<float>& out);
    void vectorPlusVector(const float* a, std::size_t na, const float* b, std::size_t nb, float* out,
                          std::size_t nout);
    // out = (1 - coef) * x, with one coefficient for all elements or one each.
    void vectorMultiplyBySymmetricCoefficient(const float* x, std::size_t nx, const float* coef, std::size_t ncoef,
                                              float* out, std::size_t nout);
    // out = c * a + (1 - c) * b, with one coefficient for all elements or one each.
    void vectorSymmetricSumWithCoefficient(const std::vector<float>& a, const std::vector<float>& coef,
                                           const std::vector<float>& b, std::vector<float>& out);
    void vectorMulScalar(const std::vector<float>& in, float alpha, std::vector<float>& out);
    void vectorPlusAlpha(const std::vector<float>& in, float alpha, std::vector<float>& out);
    float vectorMean(const std::vector<float>& v);
    // sqrt(mean(v^2)) + 1e-6
    float vectorRMS(const std::vector<float>& v);
    // The same through the caller's squares, resized to |v|, so that a caller
    // that reuses it allocates nothing.
    float vectorRMS(const std::vector<float>& v, std::vector<float>& squares);
    // out = relu(v1) + v2
    void affectV1ByReluAddV2(const std::vector<float>& v1, const std::vector<float>& v2, std::vector<float>& out);
    // out = 1 / (exp(-in) + 1), evaluated in double precision
    void affectVectorBySigmoid(const std::vector<float>& in, std::vector<float>& out);

private:
    std::shared_ptr<IBlasMatrixOps> matrixOps;
    std::shared_ptr<IBlasVectorOps> vectorOps;
    std::shared_ptr<IVectorExtOps> extOps;
};

}  // namespace MURMO::BLAS
