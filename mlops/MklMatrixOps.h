#pragma once

#include "mlops/IBlasMatrixOps.h"

namespace MURMO::BLAS {

// Matrix products over the CBLAS kit (OpenBLAS, serial build). The kit takes
// 32-bit sizes: a dimension or leading dimension above 2^31 - 1 is refused
// with ZvoInvalidParameterException rather than truncated. Safe to call from
// several threads at once, without a lock of ours: every call takes its own
// work buffers from the kit's guarded pool, and each product runs whole on its
// calling thread, as the kit has no threads of its own.
class MklMatrixOps : public IBlasMatrixOps {
public:
    void sgemv(int layout, int trans, std::size_t m, std::size_t n, float alpha, const float* A, std::size_t lda,
               const float* x, float beta, float* y) override;
    void sgemm(int layout, int transA, int transB, std::size_t m, std::size_t n, std::size_t k, float alpha,
               const float* A, std::size_t lda, const float* B, std::size_t ldb, float beta, float* C,
               std::size_t ldc) override;
};

}  // namespace MURMO::BLAS
