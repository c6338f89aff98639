/*
 * Declares the plain-loop implementation of IVectorExtOps. Its array methods throw
 * ZvoInvalidParameterException for a null pointer argument. Each reads n elements from every input
 * and writes n to out, and the class keeps no state between calls.
 */
#pragma once

#include "mlops/IVectorExtOps.h"

namespace MURMO::BLAS {

// The extension operations as plain index loops.
class NonOptimizedVectorExtOps : public IVectorExtOps {
public:
    // Floored remainder whose sign follows b; b == 0 throws.
    float torchRemainder(float a, float b) override;
    // Mean of n elements summed in double; n == 0 throws.
    float vectorMean(const float* x, std::size_t n) override;
    void vectorExponent(const Complex* x, std::size_t n, Complex* out) override;
    void vectorExponent(const float* x, std::size_t n, float* out) override;
    // Phase of each element in radians, from -pi to pi.
    void vectorAngle(const Complex* x, std::size_t n, float* out) override;
    void vectorPlusalpha(const float* x, std::size_t n, float alpha, float* out) override;
    void vectorMulScalar(const float* x, std::size_t n, float alpha, float* out) override;
    void vectorPlusVector(const Complex* a, std::size_t n, const Complex* b, Complex* out) override;
    void vectorMulVector(const Complex* a, std::size_t n, const Complex* b, Complex* out) override;
    void vectorMulVector(const Complex* a, std::size_t n, const float* b, Complex* out) override;
    void vectorMulVector(const std::int16_t* a, std::size_t n, const float* b, float* out) override;
    // out[i] = c * a[i] + (1 - c) * b[i].
    void vectorSymmetricSumWithCoefficient(const float* a, std::size_t n, float c, const float* b,
                                           float* out) override;
    void vectorSymmetricSumWithCoefficient(const float* a, std::size_t n, const float* c, const float* b,
                                           float* out) override;
    // out[i] = (1 - c) * x[i].
    void vectorMulBySymmetricCoefficient(const float* x, std::size_t n, float c, float* out) override;
    void vectorMulBySymmetricCoefficient(const float* x, std::size_t n, const float* c, float* out) override;
    void affectVectorByRelu(const float* x, std::size_t n, float* out) override;
    void affectVecAByReluAddVecB(const float* a, std::size_t n, const float* b, float* out) override;
    void affectVectorBySigmoid(const float* x, std::size_t n, float* out) override;
    // Saturates to +1 where exp(2x) overflows, instead of inf / inf.
    void affectVectorByTanh(const float* x, std::size_t n, float* out) override;
};

}  // namespace MURMO::BLAS
