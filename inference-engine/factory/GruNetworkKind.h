#pragma once

#include <cstdint>

namespace MURMO::INFER {

// The network-kind codes that weightVersionCode derives from a weight
// version. Codes 2 and 5 (half-precision versions) have no network; 0 is an
// unsupported version.
enum class GruNetworkKind : int32_t {
    UNSUPPORTED = 0,
    LAYER_NORM = 1,
    LAYER_NORM_FP16 = 2,
    MINI = 3,
    MINI_LORA = 4,
    MINI_FP16 = 5,
    MODIFY = 6,
    MODIFY_VAD = 7,
    SEP_DENSE = 8,
};

}  // namespace MURMO::INFER
