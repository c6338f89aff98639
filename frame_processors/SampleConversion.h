#pragma once

#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// Conversions between a stream's samples and the pipelines' floats in 16-bit
// scale (-32768..32767). A NaN sample becomes 0 wherever samples are clamped,
// so none reaches an integer conversion.

// short: value for value; float (full scale 1.0): multiplied by 32768.
void toWorkingScale(const std::vector<short>& in, std::vector<float>& out);
void toWorkingScale(const std::vector<float>& in, std::vector<float>& out);

// Clamps every sample to [-32768, 32767] in place.
void clampToShortRange(std::vector<float>& samples);

// Clamps to [-32768, 32767], then short: truncation toward zero; float:
// multiplied by 2^-15 (so +1.0 is never reached).
void fromWorkingScale(const std::vector<float>& in, std::vector<short>& out);
void fromWorkingScale(const std::vector<float>& in, std::vector<float>& out);

// float only: multiplied by 2^-15, then clamped to [-1, 1].
void fromWorkingScaleToUnit(const std::vector<float>& in, std::vector<float>& out);

}  // namespace MURMO::Audio::NoiseCancellation
