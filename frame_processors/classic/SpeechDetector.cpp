/*
 * Runs the speech detector on what the cleaner removes. takeGains turns the network's gains into a
 * removed-share mask over the bins, raiseMask raises it to rmPower, and step applies it to the
 * hop's spectrum, inverts it, resamples to the detector's rate when the rates differ, windows it
 * and overlap-adds it into a two-step buffer that the classifier reads. The public constructor
 * checks the detector's sizes first and passes them to the private one.
 */
#include "frame_processors/classic/SpeechDetector.h"

#include "dsp/WindowFunctions.h"
#include "frame_processors/classic/DetectorSetup.h"
#include "frame_processors/classic/MaskShaping.h"

#include <algorithm>
#include <cmath>

namespace MURMO::Audio::NoiseCancellation {

namespace {

using namespace Detectors;

// The detector's sizes, once its analysis frames are known to fit the
// overlap-added hops.
FrameSizes checkedSizes(const NcDetectorConfig& config, const FrameSizes& cleaner) {
    const FrameSizes sizes = detectorFrameSizes(config, cleaner, "CSD");
    // The overlap buffer holds two detector steps, the span handed to classify, so a longer
    // analysis frame cannot be filled.
    if (sizes.workingFrameSamples > 2 * static_cast<std::size_t>(config.step)) {
        refuse("the CSD analysis frame is longer than two CSD steps");
    }
    return sizes;
}

}  // namespace

SpeechDetector::SpeechDetector(const NcDetectorConfig& config, const FrameSizes& cleanerSizes,
                               const NcRescaleRange& cleanerRange,
                               const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& inferConfig,
                               const NetworkLoader& loader)
    : SpeechDetector(config, cleanerSizes, checkedSizes(config, cleanerSizes), cleanerRange, inferConfig, loader) {}

// One mask value per bin of the cleaner's frame, e.g. 512 samples give 257 bins; the window,
// overlap and windowed buffers all span two detector steps.
SpeechDetector::SpeechDetector(const NcDetectorConfig& config, const FrameSizes& cleanerSizes, const FrameSizes& sizes,
                               const NcRescaleRange& cleanerRange,
                               const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& inferConfig,
                               const NetworkLoader& loader)
    : rmPower(config.rmPower),
      filterRangeStart(cleanerRange.filterRangeStart),
      filterRangeEnd(cleanerRange.filterRangeEnd),
      coefficientNumber(cleanerSizes.workingFrameSamples / 2 + 1),
      hop(static_cast<std::size_t>(config.step)),
      resampler(cleanerSizes.workingSampleRate, sizes.workingSampleRate, 0, 2),
      resampling(cleanerSizes.workingSampleRate != sizes.workingSampleRate),
      classifier(sizes, classifierConfig(config, kVorbisWindow, inferConfig), loader(inferConfig)),
      blas(BLAS::MurmoBlas::create()),
      window(2 * hop),
      overlap(2 * hop),
      maskedSpectrum(coefficientNumber),
      residual(cleanerSizes.workingFrameSamples),
      windowed(2 * hop) {
    DSP::generateVorbisWindowVector(window);
    mask.reserve(std::max<std::size_t>(cleanerSizes.workingFrameSamples, coefficientNumber));
    scratch.reserve(std::max<std::size_t>(sizes.workingFrameSamples, 2 * hop));
    resampled.reserve(2 * hop);
}

void SpeechDetector::takeGains(const std::vector<float>& gains) {
    mask.resize(gains.size());
    // Gain g keeps g of a bin, so 1 - g is the share removed; bins outside the filtered range are
    // then padded with 0, contributing nothing to the removed signal.
    std::transform(gains.begin(), gains.end(), mask.begin(), [](float g) { return 1.0f - g; });
    calcRmAddNulls(mask, filterRangeStart, filterRangeEnd, coefficientNumber);
}

void SpeechDetector::raiseMask() {
    // With the default rmPower 2 this squares each share, so small removed shares count for less.
    for (float& m : mask) m = maskPower(m, rmPower);
}

std::optional<float> SpeechDetector::step(const std::vector<std::complex<float>>& spectrum, DSP::DFT& dft) {
    blas->vectorMultVector(spectrum, mask, maskedSpectrum);
    dft.computeBackward(maskedSpectrum, residual);
    if (resampling) {
        resampler.resample(residual, resampled);
        blas->vectorMultVector(resampled, window, windowed);
    } else {
        blas->vectorMultVector(residual, window, windowed);
    }
    // The first hop only fills the buffer with its whole windowed frame; no complete stretch
    // exists yet.
    if (!overlapFilled) {
        std::copy(windowed.begin(), windowed.end(), overlap.begin());
        overlapFilled = true;
        return std::nullopt;
    }
    // Adding the new frame's first half to the buffer's second half completes that stretch, so the
    // buffer now holds two finished steps, e.g. hop 160: the latest 320 samples.
    for (std::size_t i = 0; i < hop; ++i) overlap[hop + i] += windowed[i];
    const float probability = classifier.classify(overlap.data(), scratch).value();
    // Shift by one step: the finished second half moves to the front and the new frame's second
    // half, still awaiting its overlap, takes its place.
    std::copy(overlap.begin() + static_cast<std::ptrdiff_t>(hop), overlap.end(), overlap.begin());
    std::copy(windowed.begin() + static_cast<std::ptrdiff_t>(hop), windowed.end(),
              overlap.begin() + static_cast<std::ptrdiff_t>(hop));
    return probability;
}

}  // namespace MURMO::Audio::NoiseCancellation
