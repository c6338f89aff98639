/*
 * Implements the extension operations as plain element-wise loops over caller-owned arrays,
 * keeping no state between calls. Every method except torchRemainder first passes its pointer
 * arguments to requirePointers, which throws ZvoInvalidParameterException on a null. Each method
 * then writes out[i] from the inputs at index i alone. n is not checked against the arrays' real
 * lengths: callers must supply at least n elements in each. With n of zero nothing is written,
 * except in vectorMean, which refuses it.
 */
#include "mlops/NonOptimizedVectorExtOps.h"

#include <cmath>
#include <initializer_list>

#include "common/ZvoException.h"

namespace MURMO::BLAS {

using MURMO::COMMON::ZvoInvalidParameterException;

namespace {

// Checks the pointers in list order and throws on the first null, so one message covers every
// pointer of the call; a null pointer is refused even when n is 0.
void requirePointers(std::initializer_list<const void*> pointers, const char* message) {
    for (const void* pointer : pointers) {
        if (pointer == nullptr) {
            throw ZvoInvalidParameterException(message);
        }
    }
}

}  // namespace

float NonOptimizedVectorExtOps::torchRemainder(float a, float b) {
    // b == 0 is refused before the division by zero.
    if (b == 0.0f) {
        throw ZvoInvalidParameterException("NonOptimizedVectorExtOps::torchRemainder: b == 0");
    }
    // Floored remainder, so the result takes the sign of b: a = -7, b = 3 gives -7 - floor(-2.33)
    // * 3 = -7 + 9 = 2, where std::fmod would give -1.
    return a - std::floor(a / b) * b;
}

float NonOptimizedVectorExtOps::vectorMean(const float* x, std::size_t n) {
    requirePointers({x}, "NonOptimizedVectorExtOps::vectorMean: nullptr passed as argument");
    // Zero elements would make the division 0 / 0, so the call throws instead.
    if (n == 0) {
        throw ZvoInvalidParameterException("NonOptimizedVectorExtOps::vectorMean: size 0 passed as argument");
    }
    // The sum runs in double and is narrowed to float only for the division: x = {1, 2, 4} sums to
    // 7.0 and returns 7 / 3, about 2.333f.
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += x[i];
    }
    return static_cast<float>(sum) / static_cast<float>(n);
}

void NonOptimizedVectorExtOps::vectorExponent(const Complex* x, std::size_t n, Complex* out) {
    requirePointers({x, out}, "NonOptimizedVectorExtOps::vectorExponent: (complex) nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        // Uses exp(a + ib) = e^a (cos b + i sin b) in float, so x = 0 + i*pi gives about -1 + 0i.
        const float magnitude = std::exp(x[i].real());
        const float phase = x[i].imag();
        out[i] = Complex(magnitude * std::cos(phase), magnitude * std::sin(phase));
    }
}

void NonOptimizedVectorExtOps::vectorExponent(const float* x, std::size_t n, float* out) {
    requirePointers({x, out}, "NonOptimizedVectorExtOps::vectorExponent: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = std::exp(x[i]);
    }
}

void NonOptimizedVectorExtOps::vectorAngle(const Complex* x, std::size_t n, float* out) {
    requirePointers({x, out}, "NonOptimizedVectorExtOps::vectorAngle: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        // atan2 takes the quadrant from both signs and returns radians in [-pi, pi]: -1 + 0i gives
        // pi, and 0 - 1i gives -pi/2.
        out[i] = std::atan2(x[i].imag(), x[i].real());
    }
}

void NonOptimizedVectorExtOps::vectorPlusalpha(const float* x, std::size_t n, float alpha, float* out) {
    requirePointers({x, out}, "NonOptimizedVectorExtOps::vectorPlusalpha: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = x[i] + alpha;
    }
}

void NonOptimizedVectorExtOps::vectorMulScalar(const float* x, std::size_t n, float alpha, float* out) {
    requirePointers({x, out}, "NonOptimizedVectorExtOps::vectorMulScalar: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = x[i] * alpha;
    }
}

void NonOptimizedVectorExtOps::vectorPlusVector(const Complex* a, std::size_t n, const Complex* b, Complex* out) {
    requirePointers({a, b, out}, "NonOptimizedVectorExtOps::vectorPlusVector: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        // Each out[i] depends only on index i, so out can be the same array as a or b.
        out[i] = Complex(a[i].real() + b[i].real(), a[i].imag() + b[i].imag());
    }
}

void NonOptimizedVectorExtOps::vectorMulVector(const Complex* a, std::size_t n, const Complex* b, Complex* out) {
    requirePointers({a, b, out}, "NonOptimizedVectorExtOps::vectorMulVector: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        const Complex x = a[i];
        const Complex y = b[i];
        // Complex product (xr + i xi)(yr + i yi) = (xr yr - xi yi) + i (xi yr + xr yi): (1 + 2i)(3
        // + 4i) gives -5 + 10i.
        out[i] = Complex(x.real() * y.real() - x.imag() * y.imag(), x.imag() * y.real() + x.real() * y.imag());
    }
}

void NonOptimizedVectorExtOps::vectorMulVector(const Complex* a, std::size_t n, const float* b, Complex* out) {
    requirePointers({a, b, out}, "NonOptimizedVectorExtOps::vectorMulVector: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        // A real factor scales both parts, so (2 - 3i) times 0.5 gives 1 - 1.5i.
        out[i] = Complex(a[i].real() * b[i], a[i].imag() * b[i]);
    }
}

void NonOptimizedVectorExtOps::vectorMulVector(const std::int16_t* a, std::size_t n, const float* b, float* out) {
    requirePointers({a, b, out}, "NonOptimizedVectorExtOps::vectorMulVector: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        // Each int16 value is converted to float before multiplying, so a = -32768 with b = 0.5
        // gives -16384.0f.
        out[i] = static_cast<float>(a[i]) * b[i];
    }
}

void NonOptimizedVectorExtOps::vectorSymmetricSumWithCoefficient(const float* a, std::size_t n, float c,
                                                                 const float* b, float* out) {
    requirePointers({a, b, out},
                    "NonOptimizedVectorExtOps::vectorSymmetricSumWithCoefficient: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        // Linear blend with weight c on a and 1 - c on b: c = 0.25, a = 8, b = 4 gives 2 + 3 = 5.
        // c outside [0, 1] is not checked and extrapolates.
        out[i] = c * a[i] + (1.0f - c) * b[i];
    }
}

void NonOptimizedVectorExtOps::vectorSymmetricSumWithCoefficient(const float* a, std::size_t n, const float* c,
                                                                 const float* b, float* out) {
    requirePointers({a, c, b, out},
                    "NonOptimizedVectorExtOps::vectorSymmetricSumWithCoefficient: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        // Same blend, with a separate weight c[i] for each element.
        out[i] = c[i] * a[i] + (1.0f - c[i]) * b[i];
    }
}

void NonOptimizedVectorExtOps::vectorMulBySymmetricCoefficient(const float* x, std::size_t n, float c, float* out) {
    requirePointers({x, out}, "NonOptimizedVectorExtOps::vectorMulBySymmetricCoefficient: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        // Keeps only the complement weight 1 - c: c = 1 zeroes the output and c = 0 copies x.
        out[i] = (1.0f - c) * x[i];
    }
}

void NonOptimizedVectorExtOps::vectorMulBySymmetricCoefficient(const float* x, std::size_t n, const float* c,
                                                               float* out) {
    requirePointers({x, c, out},
                    "NonOptimizedVectorExtOps::vectorMulBySymmetricCoefficient: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = (1.0f - c[i]) * x[i];
    }
}

void NonOptimizedVectorExtOps::affectVectorByRelu(const float* x, std::size_t n, float* out) {
    requirePointers({x, out}, "NonOptimizedVectorExtOps::affectVectorByRelu: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        // Negatives become 0. NaN and -0.0f fail the < 0 test and pass through unchanged.
        out[i] = x[i] < 0.0f ? 0.0f : x[i];
    }
}

void NonOptimizedVectorExtOps::affectVecAByReluAddVecB(const float* a, std::size_t n, const float* b, float* out) {
    requirePointers({a, b, out}, "NonOptimizedVectorExtOps::affectVecAByReluAddVecB: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        // Equals max(a[i], 0) + b[i]: a = -3, b = 1 gives 1, and a = 2, b = 1 gives 3.
        out[i] = a[i] < 0.0f ? b[i] : a[i] + b[i];
    }
}

void NonOptimizedVectorExtOps::affectVectorBySigmoid(const float* x, std::size_t n, float* out) {
    requirePointers({x, out}, "NonOptimizedVectorExtOps::affectVectorBySigmoid: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        // Computed in double: a very negative x makes exp(-x) infinite, and 1 / inf then gives 0
        // rather than NaN. x = 0 gives 0.5.
        out[i] = static_cast<float>(1.0 / (std::exp(0.0 - x[i]) + 1.0));
    }
}

void NonOptimizedVectorExtOps::affectVectorByTanh(const float* x, std::size_t n, float* out) {
    requirePointers({x, out}, "NonOptimizedVectorExtOps::affectVectorByTanh: nullptr passed as argument");
    for (std::size_t i = 0; i < n; ++i) {
        // tanh(x) = (e - 1) / (e + 1) with e = exp(2x): x = 0.5 gives e ≈ 2.718 and about 0.462.
        // At the negative end, e underflows to 0 and the formula gives -1 without any special
        // case.
        const double e = std::exp(2.0 * x[i]);
        out[i] = std::isinf(e) ? 1.0f : static_cast<float>((e - 1.0) / (e + 1.0));
    }
}

}  // namespace MURMO::BLAS
