/*
 * Small helpers over TensorInfo: its name, whether any dimension is still open, and its element
 * count with overflow checked.
 */
#include "inference-engine/TensorInfo.h"

#include <algorithm>

#include "common/ZvoException.h"

namespace MURMO::INFER {

std::string getTensorName(const TensorInfo& info) {
    return info.name;
}

bool hasDynamicDimension(const TensorInfo& info) {
    return hasDynamicDimension(info.shape);
}

bool hasDynamicDimension(const std::vector<int64_t>& shape) {
    return std::any_of(shape.begin(), shape.end(), [](int64_t dimension) { return dimension < 1; });
}

int64_t getTensorElementCount(const TensorInfo& info) {
    int64_t count = 1;
    for (const int64_t dimension : info.shape) {
        // __builtin_mul_overflow stores the product and returns true only on 64-bit overflow, so
        // open dimensions do not throw: {-1, 4} gives -4 and {0, 8} gives 0.
        if (__builtin_mul_overflow(count, dimension, &count)) {
            throw COMMON::ZvoInvalidParameterException("getTensorElementCount: element count overflows");
        }
    }
    return count;
}

}  // namespace MURMO::INFER
