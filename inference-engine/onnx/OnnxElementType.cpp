/*
 * Converts element types between the engine and the graph runtime through one table of eleven
 * pairs, searched linearly in either direction; a type without a pair throws std::out_of_range
 * carrying its numeric value.
 */
#include "inference-engine/onnx/OnnxElementType.h"

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

namespace MURMO::INFER {

namespace {

// Each engine type and each runtime type appears once, so both lookups are one-to-one; a pair
// added here becomes convertible both ways.
constexpr std::array<std::pair<TensorElementType, ONNXTensorElementDataType>, 11> kElementTypes{{
    {TensorElementType::FLOAT16, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16},
    {TensorElementType::FLOAT32, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT},
    {TensorElementType::FLOAT64, ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE},
    {TensorElementType::INT8, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT8},
    {TensorElementType::INT16, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT16},
    {TensorElementType::INT32, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32},
    {TensorElementType::INT64, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64},
    {TensorElementType::UINT8, ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8},
    {TensorElementType::UINT16, ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT16},
    {TensorElementType::UINT32, ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT32},
    {TensorElementType::UINT64, ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT64},
}};

}  // namespace

ONNXTensorElementDataType toOrtElementType(TensorElementType type) {
    for (const auto& [engineType, ortType] : kElementTypes) {
        if (engineType == type) {
            return ortType;
        }
    }
    // The message carries the enum's integer value, since an unmapped type has no name here.
    throw std::out_of_range("No graph-runtime element type for tensor element type " +
                            std::to_string(static_cast<int>(type)));
}

TensorElementType toTensorElementType(ONNXTensorElementDataType type) {
    for (const auto& [engineType, ortType] : kElementTypes) {
        if (ortType == type) {
            return engineType;
        }
    }
    throw std::out_of_range("Unsupported graph-runtime element type " + std::to_string(static_cast<int>(type)));
}

}  // namespace MURMO::INFER
