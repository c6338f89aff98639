#pragma once

#include <onnxruntime_cxx_api.h>

#include "inference-engine/TensorInfo.h"

namespace MURMO::INFER {

// Both throw std::out_of_range for a type outside the mapping (string,
// boolean, bfloat16 and the like).
ONNXTensorElementDataType toOrtElementType(TensorElementType type);
TensorElementType toTensorElementType(ONNXTensorElementDataType type);

}  // namespace MURMO::INFER
