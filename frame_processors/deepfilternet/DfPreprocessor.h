#pragma once

#include <complex>
#include <memory>
#include <vector>

#include "dsp/DFT.h"
#include "frame_processors/deepfilternet/DfParams.h"
#include "frame_processors/deepfilternet/RescaledCoeffBuffer.h"
#include "mlops/MurmoBlas.h"

namespace MURMO::Audio::NoiseCancellation {

// The network features of one analysis frame and its spectrum.
struct DfFeatures {
    // Real and imaginary part of the scaled spectrum's bins 0 .. ndDf - 1.
    std::vector<float> complexFeatures;
    // 10 ln(|S[k]|^2 + 1e-9) of every bin of the scaled spectrum S.
    std::vector<float> logPower;
    // The unscaled forward transform of the windowed frame.
    std::vector<std::complex<float>> spectrum;
};

// Turns analysis frames (float samples in 16-bit scale) into the DeepFilterNet
// network's features, with the level normalised by a history of the energies
// of recent frames that are not near-silent.
class DfPreprocessor {
public:
    // Throws ZvoInvalidParameterException when ndDf exceeds frameLength / 2 + 1
    // or the history sizes are refused (see RescaledCoeffBuffer), and the
    // DFT's exceptions for a frame length it cannot transform.
    explicit DfPreprocessor(const DfPreprocessorParams& params);
    DfPreprocessor(const DfPreprocessor&) = delete;
    DfPreprocessor& operator=(const DfPreprocessor&) = delete;

    // Measures the frame's energy, updates the history and computes the
    // features. The result stays valid until the next call. Throws as
    // calcFeatures, after the energy has entered the history.
    const DfFeatures& process(const std::vector<float>& frame);

    // Throws ZvoInvalidParameterException when frame does not hold frameLength samples.
    const DfFeatures& calcFeatures(const std::vector<float>& frame, float scale);

private:
    DfPreprocessorParams params;
    std::shared_ptr<BLAS::MurmoBlas> blas;
    DSP::DFT dft;
    std::vector<float> window;
    RescaledCoeffBuffer history;
    std::vector<float> windowed;
    DfFeatures features;
};

}  // namespace MURMO::Audio::NoiseCancellation
