#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace MURMO::DSP {

// Real FFT of one fixed, even size N: N real samples to N/2 + 1 unscaled bins
// and back. Size mismatches fail an assertion (ZvoAssertException); the
// operations return true whenever they return.
class FFT {
public:
    virtual ~FFT() = default;

    virtual bool computeForward(const float* in, std::size_t inCount, std::complex<float>* out,
                                std::size_t outCount) = 0;
    // Resizes out to N/2 + 1.
    virtual bool computeForward(const std::vector<float>& in, std::vector<std::complex<float>>& out) = 0;
    // Not scaled: a forward then this backward gives N times the input.
    virtual bool computeBackward(const std::complex<float>* in, std::size_t inCount, float* out,
                                 std::size_t outCount) = 0;
    // Resizes out to N and scales it by 1/N: the exact inverse of the forward.
    virtual bool computeBackward(const std::vector<std::complex<float>>& in, std::vector<float>& out) = 0;

    // Empty when N is zero, odd or beyond the range of int, or when the
    // transform cannot be set up.
    static std::shared_ptr<FFT> create(std::size_t N);
};

}  // namespace MURMO::DSP
