/*
 * Fills caller buffers with window coefficients, computed in double and stored as float. A shared
 * check reports bad arguments through COMMON::assertFailed under the calling generator's name
 * rather than the helper's.
 */
#include "dsp/WindowFunctions.h"

#include "common/Assert.h"

#include <cmath>
#include <numbers>

namespace MURMO::DSP {

namespace {

void checkWindowArguments(std::size_t N, const float* out, std::size_t outSize, const char* function) {
    if (N < 2) {
        COMMON::assertFailed("Window size must be greater than 1", __FILE_NAME__, __LINE__, function);
    }
    if (N != outSize) {
        COMMON::assertFailed("Window size must be equal to output size", __FILE_NAME__, __LINE__, function);
    }
    if (out == nullptr) {
        COMMON::assertFailed("Output pointer must not be null", __FILE_NAME__, __LINE__, function);
    }
}

}  // namespace

void generateHanningWindowVector(std::size_t N, float* out, std::size_t outSize) {
    checkWindowArguments(N, out, outSize, __func__);
    // Dividing by N - 1 makes both ends 0: N = 3 gives 0, 1, 0.
    const double step = 2.0 * std::numbers::pi / static_cast<double>(N - 1);
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = static_cast<float>(0.5 - 0.5 * std::cos(step * static_cast<double>(i)));
    }
}

void generateVorbisWindowVector(std::size_t N, float* out, std::size_t outSize) {
    checkWindowArguments(N, out, outSize, __func__);
    // Dividing by N makes the window periodic: out[0] is 0 and, for even N, out[N/2] is 1; N = 4
    // gives 0, 0.7071, 1, 0.7071.
    const double step = std::numbers::pi / static_cast<double>(N);
    for (std::size_t i = 0; i < N; ++i) {
        const double s = std::sin(step * static_cast<double>(i));
        out[i] = static_cast<float>(std::sin(std::numbers::pi / 2.0 * s * s));
    }
}

void generateVorbisWindowVector(std::vector<float>& out) {
    generateVorbisWindowVector(out.size(), out.data(), out.size());
}

}  // namespace MURMO::DSP
