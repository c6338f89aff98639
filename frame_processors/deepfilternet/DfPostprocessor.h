#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/DFT.h"
#include "frame_processors/deepfilternet/DfFilterHistory.h"
#include "frame_processors/deepfilternet/DfParams.h"
#include "mlops/MurmoBlas.h"

namespace MURMO::Audio::NoiseCancellation {

// One resynthesised analysis frame, windowed for overlap-add.
struct DfFrames {
    // The frame cleaned at full strength, for the statistics; empty when they are skipped.
    std::vector<float> energyFrame;
    // The frame cleaned at the requested level.
    std::vector<float> outputFrame;
};

// Applies the DeepFilterNet network's gain mask and deep filter to one
// analysis frame's spectrum, blends by the noise-suppression level and
// resynthesises with the Vorbis window.
//
// The level blends the whole cleaning toward the identity: the frame cleaned
// at full strength (mask, then deep filter over the masked low bins) is mixed
// with the untouched spectrum, level / 100 of the one and (100 - level) / 100
// of the other. For bins above the filter's range this is the mask blended
// toward 1. The mask is never blended before the filter runs: the network
// may run its mask low and restore the low bins through the filter's gain, so
// a mask raised toward 1 would be raised once more by the filter and the
// middle levels would come out louder than either end.
class DfPostprocessor {
public:
    // The largest deep-filter order accepted.
    static constexpr std::uint64_t kMaxDfOrder = 64;

    // Throws ZvoInvalidParameterException when numFreqs exceeds
    // frameLength / 2 + 1 or dfOrder is not in 1 .. kMaxDfOrder, and the DFT's
    // exceptions for a frame length it cannot transform.
    explicit DfPostprocessor(const DfPostprocessorParams& params);
    DfPostprocessor(const DfPostprocessor&) = delete;
    DfPostprocessor& operator=(const DfPostprocessor&) = delete;

    // With bypass the spectrum is only transformed back; otherwise mask and
    // filter run at full strength (advancing the filter's history) and the
    // result is mixed with the spectrum by level. The energy path runs the
    // same at full strength on its own history unless skipStats. The result
    // stays valid until the next call. Throws as applyDfOperation, or the
    // DFT's "Wrong input size" for a wrong spectrum under bypass.
    const DfFrames& process(const std::vector<std::complex<float>>& spectrum, const std::vector<float>& mask,
                            const std::vector<std::complex<float>>& coefficients, bool bypass, float level,
                            bool skipStats);

    // out = the masked spectrum with its low bins blended with the deep-filter
    // output by level; pushes the masked low bins into history. Throws
    // ZvoInvalidParameterException, leaving history unchanged, when a size
    // does not match the parameters.
    void applyDfOperation(const std::vector<std::complex<float>>& fftCoeffs, const std::vector<float>& mask,
                          const std::vector<std::complex<float>>& coefficients, float level, DfFilterHistory& history,
                          std::vector<std::complex<float>>& out);

private:
    void applyWindow(std::vector<float>& frame);

    DfPostprocessorParams _params;
    std::shared_ptr<BLAS::MurmoBlas> blas;
    DSP::DFT dft;
    std::vector<float> window;
    DfFilterHistory filterHistory;
    DfFilterHistory energyFilterHistory;
    std::uint64_t _specSize;
    std::vector<std::complex<float>> filtered;
    std::vector<std::complex<float>> cleanedSpectrum;
    std::vector<std::complex<float>> energySpectrum;
    DfFrames frames;
};

}  // namespace MURMO::Audio::NoiseCancellation
