/*
 * Forwards the element-wise operations to the vector-math kit and the dot product to cblas_sdot,
 * after refusing null pointers. Only blasSdot narrows its count, so only it checks the count's
 * range.
 */
#include "mlops/MklVectorOps.h"

#include <cblas.h>

#include <limits>

#include "common/ZvoException.h"
#include "mlops/VectorMathKit.h"

namespace MURMO::BLAS {

using MURMO::COMMON::ZvoInvalidParameterException;

void MklVectorOps::blasVsSqr(const float* a, int n, float* out) {
    if (a == nullptr || out == nullptr) {
        throw ZvoInvalidParameterException("MklVectorOps::blasVsSqr: nullptr passed as argument");
    }
    KIT::vsSqr(n, a, out);
}

void MklVectorOps::blasVsAdd(int n, const float* a, const float* b, float* out) {
    if (a == nullptr || b == nullptr || out == nullptr) {
        throw ZvoInvalidParameterException("MklVectorOps::blasVsAdd: nullptr passed as argument");
    }
    KIT::vsAdd(n, a, b, out);
}

void MklVectorOps::blasVsSub(int n, const float* a, const float* b, float* out) {
    if (a == nullptr || b == nullptr || out == nullptr) {
        throw ZvoInvalidParameterException("MklVectorOps::blasVsSub: nullptr passed as argument");
    }
    KIT::vsSub(n, a, b, out);
}

void MklVectorOps::blasVsMul(int n, const float* a, const float* b, float* out) {
    if (a == nullptr || b == nullptr || out == nullptr) {
        throw ZvoInvalidParameterException("MklVectorOps::blasVsMul: nullptr passed as argument");
    }
    KIT::vsMul(n, a, b, out);
}

void MklVectorOps::blasVsDiv(int n, const float* a, const float* b, float* out) {
    if (a == nullptr || b == nullptr || out == nullptr) {
        throw ZvoInvalidParameterException("MklVectorOps::blasVsDiv: nullptr passed as argument");
    }
    KIT::vsDiv(n, a, b, out);
}

void MklVectorOps::blasSdot(std::size_t n, const float* x, int incx, const float* y, int incy, double* result) {
    // A zero increment is refused with the same message as a null pointer; negative increments
    // pass through.
    if (x == nullptr || y == nullptr || result == nullptr || incx == 0 || incy == 0) {
        throw ZvoInvalidParameterException("MklVectorOps::blasSdot: nullptr passed as argument");
    }
    // n arrives as size_t and is narrowed to blasint, so anything above that maximum is refused
    // rather than truncated. cblas_sdot returns float, so the double result carries only single
    // precision.
    if (n > static_cast<std::size_t>(std::numeric_limits<blasint>::max())) {
        throw ZvoInvalidParameterException("MklVectorOps::blasSdot: n exceeds the BLAS integer range");
    }
    *result = cblas_sdot(static_cast<blasint>(n), x, incx, y, incy);
}

}  // namespace MURMO::BLAS
