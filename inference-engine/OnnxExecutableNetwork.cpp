/*
 * Gives one stream its own tensor buffers over a shared ONNX runtime. The constructor asks the
 * runtime to describe each input and output. It allocates fixed-shape tensors at once, within one
 * byte budget, and leaves dynamic ones without data until reshapeTensor gives them a shape. infer
 * runs the runtime on the input values and names, then points the output records at the returned
 * values. Records and values share indexes within each side.
 */
#include "inference-engine/OnnxExecutableNetwork.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "inference-engine/OnnxElementType.h"

namespace MURMO::INFER {

namespace {

using Side = OnnxExecutableNetworkRuntime::Side;

bool anyBelowOne(const std::vector<int64_t>& shape) {
    return std::any_of(shape.begin(), shape.end(), [](int64_t dimension) { return dimension < 1; });
}

void* dataOf(Ort::Value& value) {
    return value.GetTensorMutableData<void>();
}

std::size_t elementBytes(TensorElementType elementType) {
    switch (elementType) {
        case TensorElementType::INT8:
        case TensorElementType::UINT8:
            return 1;
        case TensorElementType::FLOAT16:
        case TensorElementType::INT16:
        case TensorElementType::UINT16:
            return 2;
        case TensorElementType::FLOAT32:
        case TensorElementType::INT32:
        case TensorElementType::UINT32:
            return 4;
        case TensorElementType::FLOAT64:
        case TensorElementType::INT64:
        case TensorElementType::UINT64:
            return 8;
    }
    // Values outside the listed cases get 8, the widest size.
    return 8;
}

// Takes the bytes of a fixed-shape tensor (every dimension at least 1) from
// budget; false, leaving budget unchanged, when they exceed it.
bool takeFromBudget(const std::vector<int64_t>& shape, TensorElementType elementType, std::size_t& budget) {
    std::size_t bytes = elementBytes(elementType);
    for (const int64_t dimension : shape) {
        // The division keeps the product from overflowing, and dimensions are at least 1. For
        // example, a budget of 1000 with FLOAT32 {10, 20}: 4 becomes 40, then 800, leaving a
        // budget of 200.
        if (bytes > budget / static_cast<std::size_t>(dimension)) {
            return false;
        }
        bytes *= static_cast<std::size_t>(dimension);
    }
    if (bytes > budget) {
        return false;
    }
    budget -= bytes;
    return true;
}

}  // namespace

OnnxExecutableNetwork::OnnxExecutableNetwork(std::shared_ptr<OnnxExecutableNetworkRuntime> runtime)
    : runtime(std::move(runtime)) {
    MURMO_ASSERT(this->runtime != nullptr, "OnnxExecutableNetwork::OnnxExecutableNetwork: Invalid ONNX runtime pointer");
    // One budget spans inputs and then outputs, so maxFixedTensorBytes bounds their total, not
    // each tensor.
    std::size_t budget = maxFixedTensorBytes;
    inputTensors = makeTensors(Side::Input, budget);
    outputTensors = makeTensors(Side::Output, budget);
}

OnnxExecutableNetwork::Tensors OnnxExecutableNetwork::makeTensors(Side side, std::size_t& budget) const {
    const std::size_t count = runtime->tensorCount(side);
    Tensors tensors;
    tensors.names.reserve(count);  // the name pointers point into these strings
    tensors.namePointers.reserve(count);
    tensors.records.reserve(count);
    tensors.values.reserve(count);
    // Reserving the count up front keeps the names vector from reallocating, which would move the
    // strings and invalidate the stored pointers.
    for (std::size_t i = 0; i < count; ++i) {
        auto description = runtime->describe(side, i);
        tensors.names.push_back(description.name);
        tensors.namePointers.push_back(tensors.names.back().c_str());
        Ort::Value value{nullptr};
        void* data = nullptr;
        // A dynamic tensor keeps an empty value and null data until it is reshaped, and infer
        // rejects a null input.
        if (!hasDynamicDimension(description.shape)) {
            if (!takeFromBudget(description.shape, description.elementType, budget)) {
                throw COMMON::ZvoModelLoadingException("OnnxExecutableNetwork::makeTensors: tensor \"" +
                                                       description.name + "\" takes the fixed-shape buffers above " +
                                                       std::to_string(maxFixedTensorBytes) + " bytes");
            }
            value = runtime->createTensor(description.shape, description.elementType);
            data = dataOf(value);
        }
        tensors.values.push_back(std::move(value));
        tensors.records.push_back(TensorInfo{data, std::move(description.name), std::move(description.shape),
                                             description.elementType, 0});
    }
    return tensors;
}

const std::vector<TensorInfo>& OnnxExecutableNetwork::inputs() {
    return inputTensors.records;
}

const std::vector<TensorInfo>& OnnxExecutableNetwork::outputs() {
    return outputTensors.records;
}

void OnnxExecutableNetwork::reshapeTensor(const TensorInfo& tensor, const std::vector<int64_t>& shape) {
    // A zero or negative dimension throws before any tensor is looked up.
    if (anyBelowOne(shape)) {
        throw COMMON::ZvoInvalidParameterException("Shape values should be non negative");
    }
    if (reshapeOn(inputTensors, tensor, shape) || reshapeOn(outputTensors, tensor, shape)) {
        return;
    }
    throw COMMON::ZvoInvalidParameterException("Tensor with name: \"" + tensor.name + "\" isn't available for reshape");
}

bool OnnxExecutableNetwork::reshapeOn(Tensors& tensors, const TensorInfo& tensor, const std::vector<int64_t>& shape) {
    // Records are matched by address, not by name, so callers must pass a reference taken from
    // inputs() or outputs(), not a copy.
    const auto found = std::find_if(tensors.records.begin(), tensors.records.end(),
                                    [&tensor](const TensorInfo& record) { return &record == &tensor; });
    if (found == tensors.records.end()) {
        return false;
    }
    TensorInfo& record = *found;
    // An unchanged shape keeps the current buffer and data pointer.
    if (record.shape == shape) {
        return true;
    }
    // The new value is built, and the shape copied, before anything changes, so a throw leaves the
    // record as it was. Reshaped buffers do not draw on the budget.
    Ort::Value value = runtime->createTensor(shape, record.elementType);
    void* data = dataOf(value);
    if (data == nullptr) {
        throw COMMON::ZvoRuntimeErrorException("Failed to retrieve the tensor data pointer");
    }
    std::vector<int64_t> newShape = shape;
    tensors.values[static_cast<std::size_t>(found - tensors.records.begin())] = std::move(value);
    record.data = data;
    record.shape.swap(newShape);
    return true;
}

void OnnxExecutableNetwork::infer() {
    for (const auto& record : inputTensors.records) {
        if (record.data == nullptr) {
            throw COMMON::ZvoInvalidParameterException("Invalid input tensor");
        }
    }
    std::vector<Ort::Value> values = runtime->run(inputTensors.namePointers, inputTensors.values,
                                                  outputTensors.namePointers);

    // Read everything from the new values first; the records change only once
    // nothing can fail any more, and the old values go with `values`.
    struct Described {
        void* data;
        std::vector<int64_t> shape;
        TensorElementType elementType;
    };
    std::vector<Described> described;
    described.reserve(values.size());
    for (auto& value : values) {
        const auto info = value.GetTensorTypeAndShapeInfo();
        described.push_back({dataOf(value), info.GetShape(), toTensorElementType(info.GetElementType())});
    }
    for (std::size_t i = 0; i < described.size(); ++i) {
        // The returned values are matched to output records by index, in the order of
        // outputTensors.namePointers.
        TensorInfo& record = outputTensors.records[i];
        record.data = described[i].data;
        record.shape.swap(described[i].shape);
        record.elementType = described[i].elementType;
        record.layout = 0;
    }
    // The new values are kept because the records' data pointers now point into them.
    outputTensors.values.swap(values);
}

void OnnxExecutableNetwork::reset() {
    // Every call throws, so callers must not reset this network kind.
    throw COMMON::ZvoRuntimeErrorException("OnnxExecutableNetwork::reset: Not implemented");
}

}  // namespace MURMO::INFER
