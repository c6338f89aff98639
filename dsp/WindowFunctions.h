#pragma once

#include <cstddef>
#include <vector>

namespace MURMO::DSP {

// Each generator checks by assertion, in this order: N >= 2, N == outSize,
// out not null.

// Symmetric Hanning window: 0.5 - 0.5 cos(2 pi i / (N - 1)).
void generateHanningWindowVector(std::size_t N, float* out, std::size_t outSize);

// Vorbis window sin(pi/2 sin^2(pi i / N)), power-complementary at a hop of N/2.
void generateVorbisWindowVector(std::size_t N, float* out, std::size_t outSize);
// Fills all of out (N = its size).
void generateVorbisWindowVector(std::vector<float>& out);

}  // namespace MURMO::DSP
