#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>

namespace MURMO::BLAS {

// Element-wise, complex and activation operations over n elements. Element i
// of an output depends only on element i of the inputs, so an output may be
// the same array as an input. Implementations throw
// ZvoInvalidParameterException for a null pointer.
class IVectorExtOps {
public:
    using Complex = std::complex<float>;

    virtual ~IVectorExtOps() = default;

    // a - floor(a / b) * b; throws ZvoInvalidParameterException when b is zero.
    virtual float torchRemainder(float a, float b) = 0;
    // Mean of x; throws ZvoInvalidParameterException when n is 0.
    virtual float vectorMean(const float* x, std::size_t n) = 0;
    virtual void vectorExponent(const Complex* x, std::size_t n, Complex* out) = 0;
    virtual void vectorExponent(const float* x, std::size_t n, float* out) = 0;
    // atan2(im, re)
    virtual void vectorAngle(const Complex* x, std::size_t n, float* out) = 0;
    // x + alpha
    virtual void vectorPlusalpha(const float* x, std::size_t n, float alpha, float* out) = 0;
    // x * alpha
    virtual void vectorMulScalar(const float* x, std::size_t n, float alpha, float* out) = 0;
    virtual void vectorPlusVector(const Complex* a, std::size_t n, const Complex* b, Complex* out) = 0;
    virtual void vectorMulVector(const Complex* a, std::size_t n, const Complex* b, Complex* out) = 0;
    virtual void vectorMulVector(const Complex* a, std::size_t n, const float* b, Complex* out) = 0;
    virtual void vectorMulVector(const std::int16_t* a, std::size_t n, const float* b, float* out) = 0;
    // c * a + (1 - c) * b
    virtual void vectorSymmetricSumWithCoefficient(const float* a, std::size_t n, float c, const float* b,
                                                   float* out) = 0;
    // c[i] * a[i] + (1 - c[i]) * b[i]
    virtual void vectorSymmetricSumWithCoefficient(const float* a, std::size_t n, const float* c, const float* b,
                                                   float* out) = 0;
    // (1 - c) * x
    virtual void vectorMulBySymmetricCoefficient(const float* x, std::size_t n, float c, float* out) = 0;
    // (1 - c[i]) * x[i]
    virtual void vectorMulBySymmetricCoefficient(const float* x, std::size_t n, const float* c, float* out) = 0;
    // x < 0 ? 0 : x
    virtual void affectVectorByRelu(const float* x, std::size_t n, float* out) = 0;
    // a < 0 ? b : a + b
    virtual void affectVecAByReluAddVecB(const float* a, std::size_t n, const float* b, float* out) = 0;
    // 1 / (exp(-x) + 1), evaluated in double precision
    virtual void affectVectorBySigmoid(const float* x, std::size_t n, float* out) = 0;
    // tanh(x), evaluated in double precision
    virtual void affectVectorByTanh(const float* x, std::size_t n, float* out) = 0;
};

}  // namespace MURMO::BLAS
