/*
 * DFT owns one DftKiss that is initialised in its constructor, so a constructed DFT can transform
 * at once. Each call checks the input against batchSize and signalSize, sizes out, then delegates.
 */
#include "dsp/DFT.h"

#include "common/ZvoException.h"

namespace MURMO::DSP {

using COMMON::ZvoException;

DFT::DFT(std::size_t signalSize, std::size_t batchSize)
    : dftKiss(std::make_unique<DftKiss>()), signalSize(signalSize), batchSize(batchSize) {
    dftKiss->init({batchSize, signalSize});
}

bool DFT::computeForward(const std::vector<float>& in, std::vector<std::complex<float>>& out) {
    if (in.size() != batchSize * signalSize) {
        throw ZvoException("Wrong input size", __FILE_NAME__, __LINE__, __func__);
    }
    // DftKiss's forward does not resize, so out gets its bins here: a signalSize of 512 gives 257.
    out.resize(batchSize * (signalSize / 2 + 1));
    return dftKiss->computeForward(in, out);
}

bool DFT::computeBackward(const std::vector<std::complex<float>>& in, std::vector<float>& out) {
    if (in.size() != batchSize * (signalSize / 2 + 1)) {
        throw ZvoException("Wrong input size", __FILE_NAME__, __LINE__, __func__);
    }
    out.resize(batchSize * signalSize);
    return dftKiss->computeBackward(in, out);
}

}  // namespace MURMO::DSP
