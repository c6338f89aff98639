/*
 * Decides, hop by hop, whether the stream holds voice. Stream frames arrive at the cleaner's
 * working rate and are resampled only when the detector's rate differs. They are appended to a
 * linear buffer built for ten detector steps. Each voiced call classifies the front analysis frame
 * and then drops one step. The constructor checks the sizes before building anything and primes
 * the buffer with one step of zeros.
 */
#include "frame_processors/classic/VoiceActivityGate.h"

#include "frame_processors/classic/DetectorSetup.h"

#include <algorithm>
#include <optional>

namespace MURMO::Audio::NoiseCancellation {

namespace {

using namespace Detectors;

// The detector's sizes, once its steps are known to follow the cleaner's hops
// and a stream frame to fit its buffer.
FrameSizes checkedSizes(const NcDetectorConfig& config, const FrameSizes& cleaner) {
    const FrameSizes sizes = detectorFrameSizes(config, cleaner, "VAD");
    // A resampled stream frame may span at most eight detector steps of the ten-step buffer; e.g.
    // step 160 allows up to 1280 samples.
    if (resampledCount(cleaner.workingSamplesPerInputFrame, cleaner.workingSampleRate, sizes.workingSampleRate) >
        8 * static_cast<std::size_t>(config.step)) {
        refuse("the stream frame does not fit the VAD buffer");
    }
    return sizes;
}

}  // namespace

VoiceActivityGate::VoiceActivityGate(const NcDetectorConfig& config, const FrameSizes& cleanerSizes,
                                     const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& inferConfig,
                                     const NetworkLoader& loader)
    : sizes(checkedSizes(config, cleanerSizes)),
      step(static_cast<std::size_t>(config.step)),
      buffer(10 * step),
      resampler(cleanerSizes.workingSampleRate, sizes.workingSampleRate, 0, 2),
      resampling(cleanerSizes.workingSampleRate != sizes.workingSampleRate),
      classifier(sizes, classifierConfig(config, kHannWindow, inferConfig), loader(inferConfig)) {
    // Reserved once, to the larger of an analysis frame and two steps, before any frame is
    // classified.
    scratch.reserve(std::max<std::size_t>(sizes.workingFrameSamples, step * 2));
    resampled.reserve(resampledCount(cleanerSizes.workingSamplesPerInputFrame, cleanerSizes.workingSampleRate,
                                     sizes.workingSampleRate));
    // One leading step of zeros, so the first analysis frame starts with a step of silence.
    buffer.appendZeros(step);
}

void VoiceActivityGate::append(const std::vector<float>& frame) {
    if (resampling) {
        resampler.resample(frame, resampled);
        buffer.append(resampled);
    } else {
        buffer.append(frame);
    }
}

bool VoiceActivityGate::voiced() {
    std::optional<float> probability;
    // A buffer still shorter than an analysis frame yields no probability, which the return below
    // reads as unvoiced.
    if (buffer.size() >= sizes.workingFrameSamples) probability = classifier.classify(buffer.readData(), scratch);
    // One step is dropped even when nothing was classified; it is clamped to what is held, so a
    // short buffer empties rather than underflows.
    buffer.consume(std::min(step, buffer.size()));
    return probability && *probability >= 0.5f;
}

}  // namespace MURMO::Audio::NoiseCancellation
