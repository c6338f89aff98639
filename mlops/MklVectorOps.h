#pragma once

#include "mlops/IBlasVectorOps.h"

namespace MURMO::BLAS {

// Element-wise operations over our vector-math kernels and the dot product
// over the CBLAS kit. blasSdot also refuses n above 2^31 - 1, the kit's range.
class MklVectorOps : public IBlasVectorOps {
public:
    void blasVsSqr(const float* a, int n, float* out) override;
    void blasVsAdd(int n, const float* a, const float* b, float* out) override;
    void blasVsSub(int n, const float* a, const float* b, float* out) override;
    void blasVsMul(int n, const float* a, const float* b, float* out) override;
    void blasVsDiv(int n, const float* a, const float* b, float* out) override;
    void blasSdot(std::size_t n, const float* x, int incx, const float* y, int incy, double* result) override;
};

}  // namespace MURMO::BLAS
