#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Matrix.h"
#include "inference-engine/WeightFileFormat.h"
#include "mlops/Tensor.h"

namespace MURMO::Tools {

// Builds a native weight file (format in inference-engine/WeightFileFormat.h)
// record by record, in the order the calls are made. The add functions throw
// std::invalid_argument when a count or dimension does not fit the format or
// the values do not match the shape; the append functions write raw pieces
// unchecked, for files that break the format on purpose. A refused add
// leaves the bytes as they were.
class WeightFileWriter {
public:
    WeightFileWriter& addFloat(const std::string& key, float value);
    WeightFileWriter& addInt(const std::string& key, int32_t value);
    WeightFileWriter& addString(const std::string& key, const std::string& value);
    WeightFileWriter& addFloatVector(const std::string& key, const std::vector<float>& values);
    // values row after row.
    WeightFileWriter& addMatrix(const std::string& key, size_t rows, size_t cols, const std::vector<float>& values);
    WeightFileWriter& addMatrix(const std::string& key, const Containers::Matrix& matrix);
    WeightFileWriter& addFloatVectors(const std::string& key, const std::vector<std::vector<float>>& vectors);
    WeightFileWriter& addMatrices(const std::string& key, const std::vector<Containers::Matrix>& matrices);
    // values in row-major order.
    WeightFileWriter& addTensor(const std::string& key, const std::vector<uint64_t>& shape,
                                const std::vector<float>& values);
    WeightFileWriter& addTensor(const std::string& key, const BLAS::Tensor& tensor);
    WeightFileWriter& addTensors(const std::string& key, const std::vector<BLAS::Tensor>& tensors);

    WeightFileWriter& appendInt32(int32_t value);
    WeightFileWriter& appendUint32(uint32_t value);
    WeightFileWriter& appendUint64(uint64_t value);
    WeightFileWriter& appendFloat(float value);
    WeightFileWriter& appendBytes(const std::string& bytes);

    const std::vector<uint8_t>& bytes() const { return data; }

private:
    // Writes key, type and then the value through writeValue; rolls back on failure.
    template <typename WriteRecord>
    WeightFileWriter& record(const std::string& key, INFER::WeightValueType type, WriteRecord writeValue);
    void writeKeyAndType(const std::string& key, uint32_t type);
    void writeCount(size_t count);
    void writeFloats(const std::vector<float>& values);
    void writeMatrixValue(size_t rows, size_t cols, const std::vector<float>& values);
    void writeTensorValue(const std::vector<uint64_t>& shape, const std::vector<float>& values);

    std::vector<uint8_t> data;
};

}  // namespace MURMO::Tools
