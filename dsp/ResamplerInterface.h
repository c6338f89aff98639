#pragma once

#include <vector>

namespace MURMO::DSP {

// Mono sample-rate converter at one fixed ratio.
class ResamplerInterface {
public:
    virtual ~ResamplerInterface() = default;

    virtual bool isResamplingNeeded() = 0;
    // Returns the converter to its constructed state.
    virtual bool reset() = 0;
    // Converts what fits into out; returns the samples written.
    virtual int process(const float* in, int inCount, float* out, int outCount) = 0;
    // Frame form: out gets trunc(in.size() * ratio) samples; returns the
    // samples the converter produced in this call (0 means none).
    virtual int process(const std::vector<float>& in, std::vector<float>& out) = 0;
    // Maps the engine's quality 0..4 to the converter's own setting.
    virtual int getQualityAsInt(int quality) = 0;
};

}  // namespace MURMO::DSP
