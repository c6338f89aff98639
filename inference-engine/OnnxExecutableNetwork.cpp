#include "inference-engine/OnnxExecutableNetwork.h"

#include <algorithm>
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

}  // namespace

OnnxExecutableNetwork::OnnxExecutableNetwork(std::shared_ptr<OnnxExecutableNetworkRuntime> runtime)
    : runtime(std::move(runtime)) {
    MURMO_ASSERT(this->runtime != nullptr, "OnnxExecutableNetwork::OnnxExecutableNetwork: Invalid ONNX runtime pointer");
    inputTensors = makeTensors(Side::Input);
    outputTensors = makeTensors(Side::Output);
}

OnnxExecutableNetwork::Tensors OnnxExecutableNetwork::makeTensors(Side side) const {
    const std::size_t count = runtime->tensorCount(side);
    Tensors tensors;
    tensors.names.reserve(count);  // the name pointers point into these strings
    tensors.namePointers.reserve(count);
    tensors.records.reserve(count);
    tensors.values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto description = runtime->describe(side, i);
        tensors.names.push_back(description.name);
        tensors.namePointers.push_back(tensors.names.back().c_str());
        Ort::Value value{nullptr};
        void* data = nullptr;
        if (!hasDynamicDimension(description.shape)) {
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
    if (anyBelowOne(shape)) {
        throw COMMON::ZvoInvalidParameterException("Shape values should be non negative");
    }
    if (reshapeOn(inputTensors, tensor, shape) || reshapeOn(outputTensors, tensor, shape)) {
        return;
    }
    throw COMMON::ZvoInvalidParameterException("Tensor with name: \"" + tensor.name + "\" isn't available for reshape");
}

bool OnnxExecutableNetwork::reshapeOn(Tensors& tensors, const TensorInfo& tensor, const std::vector<int64_t>& shape) {
    const auto found = std::find_if(tensors.records.begin(), tensors.records.end(),
                                    [&tensor](const TensorInfo& record) { return &record == &tensor; });
    if (found == tensors.records.end()) {
        return false;
    }
    TensorInfo& record = *found;
    if (record.shape == shape) {
        return true;
    }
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
        TensorInfo& record = outputTensors.records[i];
        record.data = described[i].data;
        record.shape.swap(described[i].shape);
        record.elementType = described[i].elementType;
        record.layout = 0;
    }
    outputTensors.values.swap(values);
}

void OnnxExecutableNetwork::reset() {
    throw COMMON::ZvoRuntimeErrorException("OnnxExecutableNetwork::reset: Not implemented");
}

}  // namespace MURMO::INFER
