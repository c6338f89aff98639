#pragma once

#include "dsp/ResamplerInterface.h"

#include <cstddef>
#include <vector>

namespace MURMO::DSP {

// libresample at the fixed ratio outRate / inRate. The frame form pads the
// first output with the converter's delay as silence and then returns exactly
// trunc(in.size() * outRate / inRate) samples per call, carrying the surplus
// over to the next call.
class ResamplerLibresample : public ResamplerInterface {
public:
    // channels is not kept: the converter is mono. Throws ZvoException for a
    // bad quality, ZvoInvalidParameterException for a zero rate or a ratio
    // beyond 1/256 .. 256, ZvoRuntimeErrorException when libresample cannot
    // be opened.
    ResamplerLibresample(std::size_t inRate, std::size_t outRate, int channels, int quality);
    ~ResamplerLibresample() override;
    ResamplerLibresample(const ResamplerLibresample&) = delete;
    ResamplerLibresample& operator=(const ResamplerLibresample&) = delete;

    bool isResamplingNeeded() override;
    // Throws ZvoRuntimeErrorException when libresample cannot be reopened; the
    // converter is then left as it was.
    bool reset() override;
    // Throws ZvoInvalidParameterException for a negative count or a null buffer
    // with a positive count.
    int process(const float* in, int inCount, float* out, int outCount) override;
    // Throws ZvoInvalidParameterException when the input or its converted
    // size is beyond the range of int.
    int process(const std::vector<float>& in, std::vector<float>& out) override;
    // Throws ZvoException "Invalid resampler quality" outside 0..4.
    int getQualityAsInt(int quality) override;

private:
    void* handle = nullptr;
    double factor;
    double inRate;
    double outRate;
    int quality;
    int headroom = 1024;
    int kept = 0;
    bool firstCall = true;
    std::vector<float> buffer;
};

}  // namespace MURMO::DSP
