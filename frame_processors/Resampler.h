#pragma once

#include "dsp/ResamplerInterface.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// The converter a processor puts at a stream boundary; a pass-through when
// both rates are equal.
class Resampler {
public:
    // Throws ZvoInvalidParameterException "Invalid resampler quality selected"
    // (quality outside 0..4) or "Invalid resampler channel selected" (channel
    // other than 0 mono or 1 stereo).
    Resampler(std::size_t inRate, std::size_t outRate, int channel, int quality);

    // Writes the converted frame into out, reusing its storage. Throws
    // ZvoRuntimeErrorException "Resampler::resample failed" when the converter
    // produces nothing.
    void resample(const std::vector<float>& in, std::vector<float>& out);

private:
    std::unique_ptr<DSP::ResamplerInterface> converter;
};

}  // namespace MURMO::Audio::NoiseCancellation
