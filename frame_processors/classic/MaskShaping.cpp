/*
 * Shapes a per-bin gain mask in place: band values are spread over bins, padded with zero gain
 * outside the filtered range, raised to a power, bent by a logistic blend, flattened over the DC
 * lobe, smoothed against a saved mask, and softened below a threshold. Size rules are assertions.
 */
#include "frame_processors/classic/MaskShaping.h"

#include "common/Assert.h"

#include <algorithm>
#include <cmath>

namespace MURMO::Audio::NoiseCancellation {

// Only the top compressRate groups are widened (2^compressRate down to 2 bins each); the lowest
// two groups of bands keep one bin each. E.g. compressRate 2, one band per group: 4 values become
// 8, v[3] fills bins 4..7, v[2] bins 2..3, v[0] and v[1] stay. Working from the top, every write
// lands at or above the bands still to be read.
void vectorSizeEnlarger(std::vector<float>& v, std::size_t compressRate) {
    const std::size_t bandsPerGroup = v.size() / (compressRate + 2);
    MURMO_ASSERT(v.size() % (compressRate + 2) == 0, "Invalid data size");
    std::size_t band = v.size();
    v.resize((std::size_t{2} << compressRate) * bandsPerGroup);
    std::size_t bin = v.size();
    for (std::size_t width = std::size_t{1} << compressRate; width >= 2; width /= 2) {
        for (std::size_t j = 0; j < bandsPerGroup; ++j) {
            const float value = v[--band];
            bin -= width;
            std::fill_n(v.begin() + bin, width, value);
        }
    }
}

void calcRmAddNulls(std::vector<float>& rm, std::size_t start, std::size_t end, std::size_t total) {
    MURMO_ASSERT(start <= end && end <= total && rm.size() == end - start, "Invalid inOut size");
    // In place, so a vector with room for `total` values never reallocates.
    const std::size_t count = rm.size();
    rm.resize(total, 0.0f);
    // copy_backward shifts right over overlapping ranges, e.g. {a,b}, start 1, end 3, total 5:
    // {a,b,0,0,0} becomes {a,a,b,0,0}, then {0,a,b,0,0}.
    std::copy_backward(rm.begin(), rm.begin() + count, rm.begin() + start + count);
    std::fill(rm.begin(), rm.begin() + start, 0.0f);
}

void calcRmPow(std::vector<float>& rm, float power, std::size_t start, std::size_t end) {
    if (power == 1.0f) return;
    if (end == 0) end = rm.size();
    MURMO_ASSERT(start <= end && end <= rm.size(), "Invalid start or end");
    for (std::size_t i = start; i < end; ++i) {
        rm[i] = power == 0.0f ? 1.0f : maskPower(rm[i], power);
    }
}

void calcRmModify(double a, double b, double c, std::vector<float>& v) {
    for (float& value : v) {
        const double x = value;
        // At x = c both exponentials are 1, so the value is c²/2 + c/2, e.g. c = 0.5 gives 0.375;
        // c must be nonzero.
        value = static_cast<float>(x * x / (std::exp(-b * (x - c) / c) + 1.0) + x / (std::exp(a * (x - c) / c) + 1.0));
    }
}

void flattenDcLobe(std::vector<float>& rm, std::size_t bins) {
    MURMO_ASSERT(bins > 0 && bins <= rm.size(), "Invalid rm size");
    // Taking the smallest value keeps the flattened lobe from letting through more than any of its
    // bins did.
    const float smallest = *std::min_element(rm.begin(), rm.begin() + static_cast<std::ptrdiff_t>(bins));
    std::fill_n(rm.begin(), bins, smallest);
}

void calcRmSmooth(const std::vector<float>& saved, std::vector<float>& rm, std::size_t count, float c) {
    MURMO_ASSERT(saved.size() == count && rm.size() == count, "Invalid saved_rm or rm size");
    // c = 1 keeps rm, c = 0 gives saved; e.g. c 0.25, saved 0.8, rm 0.4 gives 0.7.
    for (std::size_t i = 0; i < count; ++i) rm[i] = (1.0f - c) * saved[i] + c * rm[i];
}

void applyRmThreshold(std::vector<float>& rm, float t) {
    MURMO_ASSERT(!rm.empty(), "Invalid rm size");
    for (float& x : rm) {
        // Continuous at t (t·t/t = t) and steeper below it, e.g. t 0.2 takes 0.1 to 0.05.
        if (x < t) x = x * x / t;
    }
}

}  // namespace MURMO::Audio::NoiseCancellation
