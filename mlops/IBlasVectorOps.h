#pragma once

#include <cstddef>

namespace MURMO::BLAS {

// Element-wise float operations and the dot product. Outputs may be the same
// array as an input. Implementations throw ZvoInvalidParameterException for a
// null pointer (and, for blasSdot, a zero increment).
class IBlasVectorOps {
public:
    virtual ~IBlasVectorOps() = default;

    // out[i] = a[i]^2
    virtual void blasVsSqr(const float* a, int n, float* out) = 0;
    // out[i] = a[i] + b[i]
    virtual void blasVsAdd(int n, const float* a, const float* b, float* out) = 0;
    // out[i] = a[i] - b[i]
    virtual void blasVsSub(int n, const float* a, const float* b, float* out) = 0;
    // out[i] = a[i] * b[i]
    virtual void blasVsMul(int n, const float* a, const float* b, float* out) = 0;
    // out[i] = a[i] / b[i]
    virtual void blasVsDiv(int n, const float* a, const float* b, float* out) = 0;
    // *result = the single-precision dot product of x and y, widened to double.
    virtual void blasSdot(std::size_t n, const float* x, int incx, const float* y, int incy, double* result) = 0;
};

}  // namespace MURMO::BLAS
