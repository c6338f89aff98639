#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace MURMO::INFER {

// Element types of network tensors (4 and 9 are not used).
enum class TensorElementType : int32_t {
    FLOAT16 = 1,
    FLOAT32 = 2,
    FLOAT64 = 3,
    INT8 = 5,
    INT16 = 6,
    INT32 = 7,
    INT64 = 8,
    UINT8 = 10,
    UINT16 = 11,
    UINT32 = 12,
    UINT64 = 13,
};

// One named tensor of a network.
struct TensorInfo {
    // The tensor's buffer, owned by the network: inputs are written there
    // before infer(), outputs read there after it.
    void* data = nullptr;
    std::string name;
    // A dimension below 1 (as -1) is not fixed yet.
    std::vector<int64_t> shape;
    TensorElementType elementType = TensorElementType::FLOAT32;
    // Set by each network: 0 for graph-runtime tensors, 5 for the
    // two-dimensional tensors of the native networks, 7 for the one-value
    // output of the voice-activity network. Nothing interprets it.
    int32_t layout = 0;
};

std::string getTensorName(const TensorInfo& info);

// True when any dimension is below 1.
bool hasDynamicDimension(const TensorInfo& info);
bool hasDynamicDimension(const std::vector<int64_t>& shape);

// The product of all dimensions (1 for an empty shape). Throws
// ZvoInvalidParameterException when the product does not fit in 64 bits.
int64_t getTensorElementCount(const TensorInfo& info);

}  // namespace MURMO::INFER
