/*
 * Each kernel writes r[i] from the inputs at the same index for 0 <= i < n, so any n of 0 or less
 * writes nothing, and r can alias a or b. Nothing checks for null pointers or zero divisors.
 */
#include "mlops/VectorMathKit.h"

// Straight index loops: the compiler vectorises them.
namespace MURMO::BLAS::KIT {

void vsSqr(std::int64_t n, const float* a, float* r) {
    for (std::int64_t i = 0; i < n; ++i) {
        r[i] = a[i] * a[i];
    }
}

void vsAdd(std::int64_t n, const float* a, const float* b, float* r) {
    for (std::int64_t i = 0; i < n; ++i) {
        r[i] = a[i] + b[i];
    }
}

void vsSub(std::int64_t n, const float* a, const float* b, float* r) {
    for (std::int64_t i = 0; i < n; ++i) {
        r[i] = a[i] - b[i];
    }
}

void vsMul(std::int64_t n, const float* a, const float* b, float* r) {
    for (std::int64_t i = 0; i < n; ++i) {
        r[i] = a[i] * b[i];
    }
}

void vsDiv(std::int64_t n, const float* a, const float* b, float* r) {
    for (std::int64_t i = 0; i < n; ++i) {
        r[i] = a[i] / b[i];
    }
}

}  // namespace MURMO::BLAS::KIT
