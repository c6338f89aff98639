/*
 * Moves samples between the caller's format and the working scale, which is the 16-bit integer
 * range held in float. Short values pass unchanged and unit-range floats are multiplied by 32768.
 * The way back clamps to the short range and then either truncates to short or divides by 32768.
 * Wherever a clamp applies, NaN becomes 0.
 */
#include "frame_processors/SampleConversion.h"

#include <algorithm>
#include <cmath>

namespace MURMO::Audio::NoiseCancellation {

namespace {

constexpr float kShortMin = -32768.0f;
constexpr float kShortMax = 32767.0f;
constexpr float kFullScale = 32768.0f;
constexpr float kInverseFullScale = 1.0f / 32768.0f;

float clampSample(float value, float low, float high) {
    return std::isnan(value) ? 0.0f : std::clamp(value, low, high);
}

}  // namespace

void toWorkingScale(const std::vector<short>& in, std::vector<float>& out) {
    // assign converts each short exactly, so values from -32768 to 32767 are kept as they are.
    out.assign(in.begin(), in.end());
}

void toWorkingScale(const std::vector<float>& in, std::vector<float>& out) {
    out.resize(in.size());
    // No clamp is applied here: 1.0 becomes 32768, one above the short maximum, so callers clamp
    // afterwards.
    std::transform(in.begin(), in.end(), out.begin(), [](float v) { return v * kFullScale; });
}

void clampToShortRange(std::vector<float>& samples) {
    for (float& v : samples) {
        v = clampSample(v, kShortMin, kShortMax);
    }
}

void fromWorkingScale(const std::vector<float>& in, std::vector<short>& out) {
    out.resize(in.size());
    std::transform(in.begin(), in.end(), out.begin(),
                   // The conversion truncates toward zero.
                   [](float v) { return static_cast<short>(clampSample(v, kShortMin, kShortMax)); });
}

void fromWorkingScale(const std::vector<float>& in, std::vector<float>& out) {
    out.resize(in.size());
    std::transform(in.begin(), in.end(), out.begin(),
                   [](float v) { return clampSample(v, kShortMin, kShortMax) * kInverseFullScale; });
}

void fromWorkingScaleToUnit(const std::vector<float>& in, std::vector<float>& out) {
    out.resize(in.size());
    std::transform(in.begin(), in.end(), out.begin(),
                   [](float v) { return clampSample(v * kInverseFullScale, -1.0f, 1.0f); });
}

}  // namespace MURMO::Audio::NoiseCancellation
