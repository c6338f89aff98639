#pragma once

#include <cstdint>

// Element-wise float kernels with the meaning of the vector-math kit functions
// of the same names: r[i] = f(a[i], b[i]) for i < n (nothing for n <= 0). The
// output may be the same array as an input.
namespace MURMO::BLAS::KIT {

void vsSqr(std::int64_t n, const float* a, float* r);
void vsAdd(std::int64_t n, const float* a, const float* b, float* r);
void vsSub(std::int64_t n, const float* a, const float* b, float* r);
void vsMul(std::int64_t n, const float* a, const float* b, float* r);
void vsDiv(std::int64_t n, const float* a, const float* b, float* r);

}  // namespace MURMO::BLAS::KIT
