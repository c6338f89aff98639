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

// The bins over which the analysis window spreads a constant (0 Hz) signal:
// with the Vorbis window, bin 1 is 7 dB and bin 2 21 dB below bin 0, bin 3
// 39 dB. The window's shape, not its length, sets this.
constexpr std::size_t kDcLobeBins = 3;

// rm[0..bins) all take the smallest of their values. A mask that differs
// across these bins turns a DC or infrasonic signal into a ripple at the hop
// rate (the frames' windows no longer add up to a constant), which lands
// above the band the mask meant to take away; one gain over them scales such
// a signal as a whole.
void flattenDcLobe(std::vector<float>& rm, std::size_t bins);

// rm = (1 - c) * saved + c * rm.
void calcRmSmooth(const std::vector<float>& saved, std::vector<float>& rm, std::size_t count, float c);

// Values below t become x^2 / t.
void applyRmThreshold(std::vector<float>& rm, float t);

}  // namespace MURMO::Audio::NoiseCancellation
