#include "inference-engine/WeightElementReaders.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace MURMO::INFER {

int32_t checkedCount(int32_t count, const char* what) {
    if (count < 0) {
        throw std::length_error(std::string("Weight file: negative ") + what);
    }
    return count;
}

void readFloatVector(WeightInputStream& stream, std::vector<float>& vector) {
    const auto count = static_cast<size_t>(checkedCount(stream.readInt32(), "float vector count"));
    if (count > stream.remaining() / sizeof(float)) {
        stream.markTruncated();
        return;
    }
    vector.resize(count);
    stream.readFloats(vector.data(), count);
}

void readString(WeightInputStream& stream, std::string& text) {
    const auto length = static_cast<size_t>(checkedCount(stream.readInt32(), "string length"));
    if (length > stream.remaining()) {
        stream.markTruncated();
        return;
    }
    text.resize(length);
    stream.readBytes(text.data(), length);
}

void readMatrix(WeightInputStream& stream, Containers::Matrix& matrix) {
    const auto rows = static_cast<uint64_t>(checkedCount(stream.readInt32(), "matrix rows"));
    const auto cols = static_cast<uint64_t>(checkedCount(stream.readInt32(), "matrix cols"));
    const uint64_t count = rows * cols;
    if (count > stream.remaining() / sizeof(float)) {
        stream.markTruncated();
        return;
    }
    std::vector<float> values(count);
    stream.readFloats(values.data(), count);
    matrix.resize(rows, cols, std::move(values));
}

void readTensor(WeightInputStream& stream, BLAS::Tensor& tensor) {
    const auto rank = static_cast<size_t>(checkedCount(stream.readInt32(), "tensor rank"));
    // Only the dimensions the data can hold are read; a dimension that lies
    // wholly past the end reads as 0, and one such zero shows the tensor's
    // shape rules what all of them would.
    const size_t present = std::min(rank, (stream.remaining() + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    BLAS::Tensor::ShapeType shape;
    shape.reserve(std::min(rank, present + 2));
    for (size_t i = 0; i < present; ++i) {
        shape.push_back(stream.readUint64());
    }
    if (rank > present) {
        stream.markTruncated();
        shape.resize(std::min(rank, std::max<size_t>(present + 1, 2)), 0);
    }

    uint64_t count = 1;
    for (const uint64_t dimension : shape) {
        count = (dimension != 0 && count > std::numeric_limits<uint64_t>::max() / dimension) ?
                    std::numeric_limits<uint64_t>::max() :
                    count * dimension;
    }
    // A valid shape whose elements run past the end ends the value; every
    // other shape goes to the tensor, which refuses the invalid ones.
    if (!shape.empty() && count > stream.remaining() / sizeof(float) && count <= BLAS::Tensor::kMaxElements) {
        stream.markTruncated();
        return;
    }
    tensor.resize(shape);
    stream.readFloats(tensor.getData().data(), tensor.getData().size());
}

}  // namespace MURMO::INFER
