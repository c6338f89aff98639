/*
 * Computes the network's input features for each analysis frame. process measures the frame's mean
 * energy relative to trainVolume and adds it to the rescaling history unless it is below the
 * threshold. It then hands calcFeatures a scale of one over the square root of the history's mean.
 * calcFeatures windows and transforms the frame, then fills the log power of every bin and the
 * interleaved real and imaginary parts of the low ndDf bins into the reused member features.
 */
#include "frame_processors/deepfilternet/DfPreprocessor.h"

#include <cmath>

#include "common/ZvoException.h"
#include "dsp/WindowFunctions.h"

namespace MURMO::Audio::NoiseCancellation {

namespace {

// Keeps the logarithm finite for a silent bin: zero power gives 10 ln(1e-9), about -207.
constexpr float kLogPowerEpsilon = 1e-9f;

const DfPreprocessorParams& checked(const DfPreprocessorParams& params) {
    if (params.ndDf > params.frameLength / 2 + 1) {
        throw COMMON::ZvoInvalidParameterException(
            "DfPreprocessor::DfPreprocessor: ndDf should be <= than frameLength / 2 + 1.");
    }
    return params;
}

}  // namespace

DfPreprocessor::DfPreprocessor(const DfPreprocessorParams& params)
    : params(checked(params)),
      blas(BLAS::MurmoBlas::create()),
      dft(params.frameLength, 1),
      window(params.frameLength),
      history(params.initialBufferSize, params.maxBufferSize, params.nCalculateSum),
      windowed(params.frameLength) {
    // The first entry is 1.0, the normalised energy of a frame exactly at trainVolume, so the
    // history does not start from zeros alone.
    history.push(1.0f);
    DSP::generateVorbisWindowVector(window);
    const std::size_t bins = params.frameLength / 2 + 1;
    features.complexFeatures.resize(2 * params.ndDf);
    features.logPower.resize(bins);
    features.spectrum.resize(bins);
}

const DfFeatures& DfPreprocessor::process(const std::vector<float>& frame) {
    float energySum = 0.0f;
    for (const float sample : frame) {
        energySum += sample * sample;
    }
    // Energy is normalised to the reference level; e.g. trainVolume 1000 and a frame with RMS 500
    // give 0.25.
    const double reference = static_cast<double>(params.trainVolume) * static_cast<double>(params.trainVolume);
    const float energy =
        static_cast<float>(static_cast<double>(energySum) / reference) / static_cast<float>(frame.size());
    // A frame below the threshold leaves the history unchanged but is still scaled by the
    // history's current mean.
    if (energy >= params.energyThreshold) {
        history.push(energy);
    }
    // A history mean of 0.25 gives a scale of 2, lifting quiet input toward the reference level.
    const float scale = 1.0f / std::sqrt(history.getMean());
    return calcFeatures(frame, scale);
}

const DfFeatures& DfPreprocessor::calcFeatures(const std::vector<float>& frame, float scale) {
    if (frame.size() != params.frameLength) {
        throw COMMON::ZvoInvalidParameterException(
            "DfPreprocessor::calcFeatures: input.size() should be equal to frameLength.");
    }
    blas->vectorMultVector(frame, window, windowed);
    dft.computeForward(windowed, features.spectrum);
    const double epsilon = kLogPowerEpsilon;
    for (std::size_t k = 0; k < features.spectrum.size(); ++k) {
        // Only the scaled values feed the network; features.spectrum keeps the unscaled transform
        // for the postprocessor.
        const float re = features.spectrum[k].real() * scale;
        const float im = features.spectrum[k].imag() * scale;
        const double magnitude = std::hypot(re, im);
        features.logPower[k] = static_cast<float>(10.0 * std::log(magnitude * magnitude + epsilon));
        if (k < params.ndDf) {
            features.complexFeatures[2 * k] = re;
            features.complexFeatures[2 * k + 1] = im;
        }
    }
    return features;
}

}  // namespace MURMO::Audio::NoiseCancellation
