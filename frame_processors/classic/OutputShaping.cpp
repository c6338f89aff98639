/*
 * Final gain steps on cleaned samples: a percentage boost, and a peak limit that scales the whole
 * vector when its largest value passes a point.
 */
#include "frame_processors/classic/OutputShaping.h"

#include "common/Assert.h"
#include "mlops/MurmoBlas.h"

#include <algorithm>
#include <memory>

namespace MURMO::Audio::NoiseCancellation {

void applyVolumeUp(std::vector<float>& v, float perc) {
    // perc 50 gives a factor 1.5; -100 gives silence.
    const float factor = perc / 100.0f + 1.0f;
    for (float& x : v) x *= factor;
}

void applyClipFix(std::vector<float>& v, float point) {
    MURMO_ASSERT(!v.empty(), "Invalid out size");
    const float largest = *std::max_element(v.begin(), v.end());
    if (largest > point) {
        // Created once, on the first frame that needs limiting, and shared by all later calls.
        static const std::shared_ptr<BLAS::MurmoBlas> blas = BLAS::MurmoBlas::create();
        blas->vectorMulScalar(v, point / largest, v);  // element-wise: in place is safe
    }
}

}  // namespace MURMO::Audio::NoiseCancellation
