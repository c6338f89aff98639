#pragma once

#include "frame_processors/LinearBuffer.h"

#include <complex>
#include <cstddef>
#include <vector>

// Spectral feature steps shared by the classic pipeline and the frame
// classifier. Size rules are assertions.
namespace MURMO::Audio::NoiseCancellation {

// out = (|X[k]| * scale)^2 for k in [start, end).
void calcRescaleAbsAndFiltr(const std::vector<std::complex<float>>& spectrum, std::vector<float>& out, float scale,
                            std::size_t start, std::size_t end);

// Sums bins into bands in place: the first 2L/2^(r+1) bins stay single, then
// bands of 2, 4, 8... bins (480 bins at r = 3 give 150 bands).
void vectorSizeReducer(std::vector<float>& v, std::size_t compressRate);

// v[i] = ln(v[i] + eps).
void calcLog(std::vector<float>& v, float eps);

// out[i] = (unread history[i] - mu[i mod |mu|]) / sd[i mod |sd|].
void calcMinusMuDivSd(std::vector<float>& out, const LinearBuffer& history, const std::vector<float>& mu,
                      const std::vector<float>& sd);

}  // namespace MURMO::Audio::NoiseCancellation
