#pragma once

#include "dsp/FFT.h"

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace MURMO::DSP {

// Batch DFT front over one KISS real FFT. Only a batch of one signal is supported.
class DftKiss {
public:
    // dims = {batchSize, signalSize}. Throws ZvoInvalidParameterException.
    void init(const std::vector<std::size_t>& dims);

    // Throws ZvoException on null buffers; sizes are checked by assertion.
    bool computeForward(const std::vector<float>& in, std::vector<std::complex<float>>& out);
    // Scaled by 1/signalSize; sizes are checked by assertion.
    bool computeBackward(const std::vector<std::complex<float>>& in, std::vector<float>& out);

private:
    std::shared_ptr<FFT> fft;
};

}  // namespace MURMO::DSP
