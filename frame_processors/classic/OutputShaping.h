#pragma once

#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// v *= perc / 100 + 1.
void applyVolumeUp(std::vector<float>& v, float perc);

// Scales v down so that its largest (signed) value is `point` when it exceeds it.
void applyClipFix(std::vector<float>& v, float point);

}  // namespace MURMO::Audio::NoiseCancellation
