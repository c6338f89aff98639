/*
 * Checks the conversion between the engine's TensorElementType and the ONNX runtime's element
 * enumeration in both directions. It also checks that each type without a mapping, on either side,
 * throws std::out_of_range instead of mapping to a default.
 */
#include "inference-engine/onnx/OnnxElementType.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace MURMO::INFER {
namespace {

TEST(OnnxElementTypeTest, MapsEveryEngineTypeToItsOnnxValueAndBack) {
    const struct {
        TensorElementType engine;
        int onnx;
    } table[] = {
        {TensorElementType::FLOAT16, 10}, {TensorElementType::FLOAT32, 1},  {TensorElementType::FLOAT64, 11},
        {TensorElementType::INT8, 3},     {TensorElementType::INT16, 5},    {TensorElementType::INT32, 6},
        {TensorElementType::INT64, 7},    {TensorElementType::UINT8, 2},    {TensorElementType::UINT16, 4},
        {TensorElementType::UINT32, 12},  {TensorElementType::UINT64, 13},
    };
    for (const auto& row : table) {
        // Tags any failure in this row with its ONNX value, so one bad entry can be told apart
        // from the others.
        SCOPED_TRACE(row.onnx);
        EXPECT_EQ(toOrtElementType(row.engine), static_cast<ONNXTensorElementDataType>(row.onnx));
        EXPECT_EQ(toTensorElementType(static_cast<ONNXTensorElementDataType>(row.onnx)), row.engine);
    }
}

TEST(OnnxElementTypeTest, TypesOutsideTheMappingAreOutOfRange) {
    // These ONNX types have no engine counterpart, so toTensorElementType must refuse them.
    for (const auto type : {ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED, ONNX_TENSOR_ELEMENT_DATA_TYPE_STRING,
                            ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL, ONNX_TENSOR_ELEMENT_DATA_TYPE_BFLOAT16}) {
        EXPECT_THROW(toTensorElementType(type), std::out_of_range) << type;
    }
    // Engine enumeration values that toOrtElementType must refuse. The test reaches them by
    // casting plain integers.
    for (const int value : {0, 4, 9, 14}) {
        EXPECT_THROW(toOrtElementType(static_cast<TensorElementType>(value)), std::out_of_range) << value;
    }
}

}  // namespace
}  // namespace MURMO::INFER
