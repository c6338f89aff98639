/*
 * Checks the {batchSize, signalSize} dims given to init and creates one FFT of signalSize, which
 * both compute methods then call after asserting that init has run. Forward uses the pointer form,
 * so out must already hold signalSize / 2 + 1 bins. Backward uses the vector form, which resizes
 * and scales.
 */
#include "dsp/DftKiss.h"

#include "common/Assert.h"
#include "common/ZvoException.h"

namespace MURMO::DSP {

using COMMON::ZvoException;
using COMMON::ZvoInvalidParameterException;

void DftKiss::init(const std::vector<std::size_t>& dims) {
    if (dims.size() != 2) {
        throw ZvoInvalidParameterException("DFT must have 2 dimensions: batchSize x signalSize");
    }
    if (dims[0] != 1) {
        throw ZvoInvalidParameterException("KISS FFT does not support batching yet");
    }
    if (dims[1] == 0) {
        throw ZvoInvalidParameterException("Signal size must be greater than 0");
    }
    // FFT::create also refuses odd sizes and sizes beyond int, so a signal size of 511 ends here
    // with this exception.
    fft = FFT::create(dims[1]);
    if (!fft) {
        throw ZvoInvalidParameterException("Failed to create dfti descriptor");
    }
}

bool DftKiss::computeForward(const std::vector<float>& in, std::vector<std::complex<float>>& out) {
    MURMO_ASSERT(fft, "DFT is not initialised");
    if (in.data() == nullptr) {
        throw ZvoException("Input is null", __FILE_NAME__, __LINE__, __func__);
    }
    if (out.data() == nullptr) {
        throw ZvoException("Output is null", __FILE_NAME__, __LINE__, __func__);
    }
    if (!fft->computeForward(in.data(), in.size(), out.data(), out.size())) {
        throw ZvoException("Failed to compute forward", __FILE_NAME__, __LINE__, __func__);
    }
    return true;
}

bool DftKiss::computeBackward(const std::vector<std::complex<float>>& in, std::vector<float>& out) {
    MURMO_ASSERT(fft, "DFT is not initialised");
    return fft->computeBackward(in, out);
}

}  // namespace MURMO::DSP
