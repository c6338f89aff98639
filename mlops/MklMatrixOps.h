#pragma once

#include "mlops/IBlasMatrixOps.h"

namespace MURMO::BLAS {

// Matrix products over the CBLAS kit (OpenBLAS, serial). The kit takes 32-bit
// sizes: a dimension or leading dimension above 2^31 - 1 is refused with
// ZvoInvalidParameterException rather than truncated. Safe to call from
// several threads: the kit's products are serialised process-wide.
class MklMatrixOps : public IBlasMatrixOps {
public:
    void sgemv(int layout, int trans, std::size_t m, std::size_t n, float alpha, const float* A, std::size_t lda,
               const float* x, float beta, float* y) override;
    void sgemm(int layout, int transA, int transB, std::size_t m, std::size_t n, std::size_t k, float alpha,
               const float* A, std::size_t lda, const float* B, std::size_t ldb, float beta, float* C,
               std::size_t ldc) override;
};

}  // namespace MURMO::BLAS
