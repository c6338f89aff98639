#pragma once

#include "dsp/DftKiss.h"

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace MURMO::DSP {

// Real DFT of batchSize signals of signalSize samples each (batchSize must be 1).
class DFT {
public:
    // Throws ZvoInvalidParameterException for a batch other than 1, a signal
    // size of 0, or a size the transform cannot handle.
    DFT(std::size_t signalSize, std::size_t batchSize);
    DFT(const DFT&) = delete;
    DFT& operator=(const DFT&) = delete;

    // Resizes out to batchSize * (signalSize / 2 + 1) unscaled bins. Throws
    // ZvoException "Wrong input size".
    bool computeForward(const std::vector<float>& in, std::vector<std::complex<float>>& out);
    // Resizes out to batchSize * signalSize samples, scaled by 1/signalSize.
    // Throws ZvoException "Wrong input size".
    bool computeBackward(const std::vector<std::complex<float>>& in, std::vector<float>& out);

private:
    std::unique_ptr<DftKiss> dftKiss;
    std::size_t signalSize;
    std::size_t batchSize;
};

}  // namespace MURMO::DSP
