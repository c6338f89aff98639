#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// Gates a mask by how loud the last few frames are against the long-term
// level of loud frames.
class EnergyThresholdCut {
public:
    // Throws ZvoInvalidParameterException when a length is 0.
    EnergyThresholdCut(std::size_t shortLen, std::size_t longLen, double cutRefEn);

    void update(std::span<const float> frame);
    void apply(std::vector<float>& mask) const;
    float gain() const { return currentGain; }

private:
    std::size_t shortLen;
    std::size_t longLen;
    double cutRefEn;
    std::vector<double> shortHistory;
    std::vector<double> longHistory;
    std::size_t shortOldest = 0;
    std::size_t longOldest = 0;
    double shortSum = 0.0;
    double longSum = 0.0;
    std::size_t longCount = 0;
    float currentGain = 1.0f;
};

}  // namespace MURMO::Audio::NoiseCancellation
