/*
 * Wraps a libresample converter that turns a frame into a frame of another length. When the two
 * rates are equal it copies the frame through instead.
 */
#include "frame_processors/Resampler.h"

#include "common/ZvoException.h"
#include "dsp/ResamplerLibresample.h"

namespace MURMO::Audio::NoiseCancellation {

Resampler::Resampler(std::size_t inRate, std::size_t outRate, int channel, int quality) {
    // Equal rates return before validation, so no quality or channel check runs and converter
    // stays null.
    if (inRate == outRate) return;
    if (quality < 0 || quality > 4) {
        throw COMMON::ZvoInvalidParameterException("Invalid resampler quality selected");
    }
    if (channel != 0 && channel != 1) {
        throw COMMON::ZvoInvalidParameterException("Invalid resampler channel selected");
    }
    // channel + 1 is the channel count: 1 for mono, 2 for stereo.
    converter = std::make_unique<DSP::ResamplerLibresample>(inRate, outRate, channel + 1, quality);
}

void Resampler::resample(const std::vector<float>& in, std::vector<float>& out) {
    if (!converter) {
        out = in;
        return;
    }
    if (converter->process(in, out) == 0) {
        throw COMMON::ZvoRuntimeErrorException("Resampler::resample failed");
    }
}

}  // namespace MURMO::Audio::NoiseCancellation
