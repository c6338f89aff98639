#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// Steps that shape a gain mask before it is applied. Size rules are assertions.
namespace MURMO::Audio::NoiseCancellation {

// Inverse of vectorSizeReducer: spreads each band value over its bins.
void vectorSizeEnlarger(std::vector<float>& v, std::size_t compressRate);

// rm becomes `total` zeros holding its old values at [start, end).
void calcRmAddNulls(std::vector<float>& rm, std::size_t start, std::size_t end, std::size_t total);

// x^power; a whole power from 2 to 4 as products, which costs a fraction of
// std::pow and for a square is exact.
inline float maskPower(float x, float power) {
    if (power == 2.0f) return x * x;
    if (power == 3.0f) return x * x * x;
    if (power == 4.0f) return (x * x) * (x * x);
    return std::pow(x, power);
}

// rm[start..end) ^= power (power 0 gives ones, 1 changes nothing); end 0 means |rm|.
void calcRmPow(std::vector<float>& rm, float power, std::size_t start, std::size_t end);

// x^2/(e^(-b(x-c)/c)+1) + x/(e^(a(x-c)/c)+1): follows x below c and x^2 above.
void calcRmModify(double a, double b, double c, std::vector<float>& v);

// rm = (1 - c) * saved + c * rm.
void calcRmSmooth(const std::vector<float>& saved, std::vector<float>& rm, std::size_t count, float c);

// Values below t become x^2 / t.
void applyRmThreshold(std::vector<float>& rm, float t);

}  // namespace MURMO::Audio::NoiseCancellation
