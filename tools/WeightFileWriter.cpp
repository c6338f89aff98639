/*
 * Builds a weight file as a flat little-endian byte sequence of keyed records. Each public add
 * call writes one record: the key's length as int32, the key bytes, the value type code as uint32,
 * then a type-specific value body. Every record goes through the record template, which cuts data
 * back to where the record started if any step throws, so a failed add leaves the earlier records
 * intact and no partial record behind. Counts and dimensions must fit in int32 (tensor dimensions
 * are written as uint64). The add methods return the writer so calls can be chained.
 */
#include "tools/WeightFileWriter.h"

#include <bit>
#include <limits>
#include <stdexcept>

#include "inference-engine/WeightFileFormat.h"

namespace MURMO::Tools {

using INFER::WeightValueType;

namespace {

// The code written is the enum's underlying value.
uint32_t typeCode(WeightValueType type) {
    return static_cast<uint32_t>(type);
}

}  // namespace

// recordStart marks the rollback point. On any exception the partly written key, type or value is
// removed before the exception is rethrown.
template <typename WriteRecord>
WeightFileWriter& WeightFileWriter::record(const std::string& key, WeightValueType type, WriteRecord writeValue) {
    const size_t recordStart = data.size();
    try {
        writeKeyAndType(key, typeCode(type));
        writeValue();
    } catch (...) {
        data.resize(recordStart);
        throw;
    }
    return *this;
}

// Lowest byte first.
WeightFileWriter& WeightFileWriter::appendUint32(uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return *this;
}

// Negative values keep their two's-complement bits, so −1 is written as FF FF FF FF.
WeightFileWriter& WeightFileWriter::appendInt32(int32_t value) {
    return appendUint32(static_cast<uint32_t>(value));
}

WeightFileWriter& WeightFileWriter::appendUint64(uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return *this;
}

// Writes the IEEE bit pattern unchanged. For example, 1.0f is 0x3F800000 and is written as 00 00
// 80 3F.
WeightFileWriter& WeightFileWriter::appendFloat(float value) {
    return appendUint32(std::bit_cast<uint32_t>(value));
}

// Writes no length prefix. Callers write one with writeCount first where the format needs it.
WeightFileWriter& WeightFileWriter::appendBytes(const std::string& bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return *this;
}

// The largest accepted count is 2147483647, and larger ones throw before anything is written.
void WeightFileWriter::writeCount(size_t count) {
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw std::invalid_argument("WeightFileWriter: a count does not fit in int32");
    }
    appendInt32(static_cast<int32_t>(count));
}

// An empty key throws before any byte of the record is written.
void WeightFileWriter::writeKeyAndType(const std::string& key, uint32_t type) {
    if (key.empty()) {
        throw std::invalid_argument("WeightFileWriter: a record needs a key");
    }
    writeCount(key.size());
    appendBytes(key);
    appendUint32(type);
}

void WeightFileWriter::writeFloats(const std::vector<float>& values) {
    for (const float value : values) {
        appendFloat(value);
    }
}

// The body is rows, cols, then rows × cols floats in the order given. A zero-element matrix is
// accepted only as 0 × 0, so 3 × 0 with no values throws.
void WeightFileWriter::writeMatrixValue(size_t rows, size_t cols, const std::vector<float>& values) {
    constexpr auto maxDimension = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    if (rows > maxDimension || cols > maxDimension) {
        throw std::invalid_argument("WeightFileWriter: a matrix dimension does not fit in int32");
    }
    if (values.size() != rows * cols || (rows * cols == 0 && (rows != 0 || cols != 0))) {
        throw std::invalid_argument("WeightFileWriter: matrix values do not match rows x cols");
    }
    writeCount(rows);
    writeCount(cols);
    writeFloats(values);
}

// The element count is multiplied up with an overflow check before each step. An empty shape
// throws. A zero count is accepted only for the one-dimensional shape {0}, so {2, 0} throws.
void WeightFileWriter::writeTensorValue(const std::vector<uint64_t>& shape, const std::vector<float>& values) {
    uint64_t count = 1;
    for (const uint64_t dimension : shape) {
        if (dimension != 0 && count > std::numeric_limits<uint64_t>::max() / dimension) {
            throw std::invalid_argument("WeightFileWriter: tensor element count overflows");
        }
        count *= dimension;
    }
    if (shape.empty() || count != values.size() || (count == 0 && shape.size() != 1)) {
        throw std::invalid_argument("WeightFileWriter: tensor values do not match the shape");
    }
    // The body is the dimension count as int32, each dimension as uint64, then the floats.
    writeCount(shape.size());
    for (const uint64_t dimension : shape) {
        appendUint64(dimension);
    }
    writeFloats(values);
}

WeightFileWriter& WeightFileWriter::addFloat(const std::string& key, float value) {
    return record(key, WeightValueType::Float, [&] { appendFloat(value); });
}

WeightFileWriter& WeightFileWriter::addInt(const std::string& key, int32_t value) {
    return record(key, WeightValueType::Int32, [&] { appendInt32(value); });
}

// The body is a length-prefixed byte string.
WeightFileWriter& WeightFileWriter::addString(const std::string& key, const std::string& value) {
    return record(key, WeightValueType::String, [&] {
        writeCount(value.size());
        appendBytes(value);
    });
}

// The body is the element count followed by the floats.
WeightFileWriter& WeightFileWriter::addFloatVector(const std::string& key, const std::vector<float>& values) {
    return record(key, WeightValueType::FloatVector, [&] {
        writeCount(values.size());
        writeFloats(values);
    });
}

WeightFileWriter& WeightFileWriter::addMatrix(const std::string& key, size_t rows, size_t cols,
                                              const std::vector<float>& values) {
    return record(key, WeightValueType::Matrix, [&] { writeMatrixValue(rows, cols, values); });
}

// Forwards the matrix's own dimensions and data, so the same size checks apply.
WeightFileWriter& WeightFileWriter::addMatrix(const std::string& key, const Containers::Matrix& matrix) {
    return addMatrix(key, matrix.rows(), matrix.cols(), matrix.getData());
}

// The body is the outer count, then each vector's own count and floats. The vectors may differ in
// length.
WeightFileWriter& WeightFileWriter::addFloatVectors(const std::string& key,
                                                    const std::vector<std::vector<float>>& vectors) {
    return record(key, WeightValueType::FloatVectors, [&] {
        writeCount(vectors.size());
        for (const auto& values : vectors) {
            writeCount(values.size());
            writeFloats(values);
        }
    });
}

// The body is the matrix count followed by a full matrix body for each matrix, with no per-matrix
// type code.
WeightFileWriter& WeightFileWriter::addMatrices(const std::string& key,
                                                const std::vector<Containers::Matrix>& matrices) {
    return record(key, WeightValueType::Matrices, [&] {
        writeCount(matrices.size());
        for (const auto& matrix : matrices) {
            writeMatrixValue(matrix.rows(), matrix.cols(), matrix.getData());
        }
    });
}

WeightFileWriter& WeightFileWriter::addTensor(const std::string& key, const std::vector<uint64_t>& shape,
                                              const std::vector<float>& values) {
    return record(key, WeightValueType::Tensor, [&] { writeTensorValue(shape, values); });
}

// Widens the shape to uint64 before the checks in writeTensorValue.
WeightFileWriter& WeightFileWriter::addTensor(const std::string& key, const BLAS::Tensor& tensor) {
    const auto& shape = tensor.getShape();
    return addTensor(key, std::vector<uint64_t>(shape.begin(), shape.end()), tensor.getData());
}

// The body is the tensor count followed by a full tensor body for each tensor. A bad shape in any
// tensor rolls back the whole record.
WeightFileWriter& WeightFileWriter::addTensors(const std::string& key, const std::vector<BLAS::Tensor>& tensors) {
    return record(key, WeightValueType::Tensors, [&] {
        writeCount(tensors.size());
        for (const auto& tensor : tensors) {
            const auto& shape = tensor.getShape();
            writeTensorValue(std::vector<uint64_t>(shape.begin(), shape.end()), tensor.getData());
        }
    });
}

}  // namespace MURMO::Tools
