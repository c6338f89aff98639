/*
 * Turns a frame's spectrum and the network's outputs back into windowed time samples. The
 * constructor validates the sizes and builds the inverse DFT, the Vorbis window and two
 * deep-filter histories. process runs applyDfOperation on the output path and, unless statistics
 * are skipped, a second time on a separate energy path. Because the two histories are separate,
 * frames that skip statistics advance only the output filter's state. Results live in one member
 * DfFrames that each call overwrites.
 */
#include "frame_processors/deepfilternet/DfPostprocessor.h"

#include "common/ZvoException.h"
#include "dsp/WindowFunctions.h"

namespace MURMO::Audio::NoiseCancellation {

using COMMON::ZvoInvalidParameterException;

namespace {

const DfPostprocessorParams& checked(const DfPostprocessorParams& params) {
    // numFreqs cannot exceed the bin count of a real transform; e.g. frameLength 960 gives 481
    // bins.
    if (params.numFreqs > params.frameLength / 2 + 1) {
        throw ZvoInvalidParameterException(
            "DfPostprocessor::DfPostprocessor: numFreqs should be <= than frameLength / 2 + 1.");
    }
    // Zero is refused because the histories below are sized dfOrder - 1 in unsigned arithmetic;
    // the upper bound caps the history length.
    if (params.dfOrder == 0 || params.dfOrder > DfPostprocessor::kMaxDfOrder) {
        throw ZvoInvalidParameterException("DfPostprocessor::DfPostprocessor: dfOrder should be in 1 .. 64.");
    }
    return params;
}

std::complex<float> multiply(const std::complex<float>& a, const std::complex<float>& b) {
    // The textbook product (ac - bd, ad + bc), with no special handling of infinite or NaN parts.
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

}  // namespace

DfPostprocessor::DfPostprocessor(const DfPostprocessorParams& params)
    : _params(checked(params)),
      blas(BLAS::MurmoBlas::create()),
      dft(params.frameLength, 1),
      window(params.frameLength),
      filterHistory(params.dfOrder - 1, params.numFreqs),
      energyFilterHistory(params.dfOrder - 1, params.numFreqs),
      _specSize(params.frameLength / 2 + 1),
      filtered(params.numFreqs),
      cleanedSpectrum(_specSize),
      energySpectrum(_specSize) {
    DSP::generateVorbisWindowVector(window);
    frames.energyFrame.reserve(params.frameLength);
    // outputFrame is sized once, while energyFrame is only reserved because it is cleared whenever
    // statistics are skipped.
    frames.outputFrame.resize(params.frameLength);
}

void DfPostprocessor::applyDfOperation(const std::vector<std::complex<float>>& fftCoeffs,
                                       const std::vector<float>& mask,
                                       const std::vector<std::complex<float>>& coefficients, float level,
                                       DfFilterHistory& history, std::vector<std::complex<float>>& out) {
    const std::size_t n = _params.numFreqs;
    const std::size_t order = _params.dfOrder;
    if (fftCoeffs.size() != _specSize) {
        throw ZvoInvalidParameterException("DfPostprocessor::applyDfOperation: fftCoeffs.size() != _specSize");
    }
    if (fftCoeffs.size() != mask.size()) {
        throw ZvoInvalidParameterException("DfPostprocessor::applyDfOperation: fftCoeffs.size() != mask.size().");
    }
    if (coefficients.size() != order * n) {
        throw ZvoInvalidParameterException("DfPostprocessor::applyDfOperation: _params.dfOrder * _params.numFreqs.");
    }
    // All size checks run before anything is written, so a refused call leaves both out and
    // history untouched.
    if (history.frames() != order - 1 || history.bins() != n) {
        throw ZvoInvalidParameterException(
            "DfPostprocessor::applyDfOperation: the history does not hold dfOrder - 1 frames of numFreqs bins.");
    }

    // out becomes spectrum times mask, bin by bin; this masked spectrum is the base for the high
    // bins and the newest entry pushed into the history.
    blas->vectorMultVector(fftCoeffs, mask, out);
    // Coefficients are laid out frame-major at t * n + f, with the current frame last; e.g. order
    // 5 and n 96 put the current taps at indices 384 to 479.
    const std::complex<float>* current = coefficients.data() + (order - 1) * n;
    for (std::size_t f = 0; f < n; ++f) {
        std::complex<float> sum{};
        // Older frames are summed oldest first, matching the order the history stores them in.
        for (std::size_t t = 0; t + 1 < order; ++t) {
            sum += multiply(coefficients[t * n + f], history.at(t, f));
        }
        filtered[f] = sum + multiply(current[f], out[f]);
    }
    // The masked, unfiltered low bins are pushed after filtering, so the next frame sees this one
    // as its newest history entry.
    history.push(out.data());

    // At level 100, keep is 0 and apply is 1, so the low bins become the filtered values; at level
    // 40 they are 0.6 masked plus 0.4 filtered.
    const float keep = (100.0f - level) / 100.0f;
    const float apply = level / 100.0f;
    for (std::size_t k = 0; k < out.size(); ++k) {
        // Bins at or above n were never filtered, so blending them with themselves leaves them
        // masked.
        const std::complex<float>& f = k < n ? filtered[k] : out[k];
        out[k] = out[k] * keep + f * apply;
    }
}

const DfFrames& DfPostprocessor::process(const std::vector<std::complex<float>>& spectrum,
                                         const std::vector<float>& mask,
                                         const std::vector<std::complex<float>>& coefficients, bool bypass, float level,
                                         bool skipStats) {
    if (bypass) {
        // Bypass ignores the mask and coefficients and leaves both histories as they were.
        dft.computeBackward(spectrum, frames.outputFrame);
        if (skipStats) {
            frames.energyFrame.clear();
        } else {
            frames.energyFrame = frames.outputFrame;
        }
    } else {
        // Runs at full strength here. The level is applied afterwards against the raw spectrum;
        // e.g. level 60 gives 0.4 of the spectrum plus 0.6 of this result.
        applyDfOperation(spectrum, mask, coefficients, 100.0f, filterHistory, cleanedSpectrum);
        if (level < 100.0f) {
            const float apply = level / 100.0f;
            const float keep = (100.0f - level) / 100.0f;
            for (std::size_t k = 0; k < cleanedSpectrum.size(); ++k) {
                cleanedSpectrum[k] = spectrum[k] * keep + cleanedSpectrum[k] * apply;
            }
        }
        if (skipStats) {
            frames.energyFrame.clear();
        } else {
            // The energy path repeats the full-strength cleaning on its own history, so its filter
            // state follows only the frames that keep statistics.
            applyDfOperation(spectrum, mask, coefficients, 100.0f, energyFilterHistory, energySpectrum);
            dft.computeBackward(energySpectrum, frames.energyFrame);
        }
        dft.computeBackward(cleanedSpectrum, frames.outputFrame);
    }
    // The frame is windowed again after the inverse transform. Frames span two hops and the Vorbis
    // window is applied at both analysis and synthesis, so the squared windows of overlapping
    // frames sum to one in overlap-add.
    applyWindow(frames.outputFrame);
    if (!frames.energyFrame.empty()) {
        applyWindow(frames.energyFrame);
    }
    return frames;
}

void DfPostprocessor::applyWindow(std::vector<float>& frame) {
    blas->vectorMultVector(frame, window, frame);
}

}  // namespace MURMO::Audio::NoiseCancellation
