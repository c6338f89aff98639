/*
 * Builds the per-stream buffers of a graph-runtime network from its shared runtime and runs them
 * through two bindings made at construction. The constructor sizes every fixed-shape input, output
 * and spare output against one byte budget, leaves open-shape tensors without a buffer, and binds
 * everything before any run. reshapeTensor replaces one record's buffer and rebinds it in both
 * bindings. infer() runs the binding holding the spares, then swaps spares and visible outputs so
 * the records show that run's results.
 */
#include "inference-engine/onnx/OnnxExecutableNetwork.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "inference-engine/onnx/OnnxElementType.h"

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
    // Reached only for a value outside the listed enumerators; counting it as eight bytes, the
    // widest here, keeps the budget from being understated.
    return 8;
}

// Takes the bytes of a fixed-shape tensor (every dimension at least 1) from
// budget; false, leaving budget unchanged, when they exceed it.
bool takeFromBudget(const std::vector<int64_t>& shape, TensorElementType elementType, std::size_t& budget) {
    std::size_t bytes = elementBytes(elementType);
    for (const int64_t dimension : shape) {
        // Tests bytes * dimension > budget without multiplying, so the product cannot overflow
        // size_t. Example: FLOAT32 of shape {2, 3} goes 4, 8, 24 bytes, then 24 is taken from
        // budget.
        if (bytes > budget / static_cast<std::size_t>(dimension)) {
            return false;
        }
        bytes *= static_cast<std::size_t>(dimension);
    }
    // Needed for a scalar: with an empty shape the loop never runs and the element size alone is
    // checked here.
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
    // One budget runs through all three calls, so the limit bounds their total; fixed outputs
    // drain it twice, for the visible buffer and the spare.
    std::size_t budget = maxFixedTensorBytes;
    inputTensors = makeTensors(Side::Input, budget);
    outputTensors = makeTensors(Side::Output, budget);
    spareOutputs = makeSpareOutputs(budget);
    for (const TensorInfo& record : outputTensors.records) {
        outputShapeOpen.push_back(hasDynamicDimension(record));
    }
    for (Ort::IoBinding& binding : bindings) {
        binding = this->runtime->makeBinding();
    }
    // bindings[0] gets the buffers the records show and bindings[1] the spares, matching
    // nextBinding = 1, so the first run writes into the spares.
    bind(bindings[0], outputTensors.values);
    bind(bindings[1], spareOutputs);
}

void OnnxExecutableNetwork::bind(Ort::IoBinding& binding, const std::vector<Ort::Value>& outputs) const {
    for (std::size_t i = 0; i < inputTensors.values.size(); ++i) {
        // An input with an open dimension has no value yet; reshapeTensor binds it later in both
        // bindings.
        if (inputTensors.values[i]) {
            binding.BindInput(inputTensors.namePointers[i], inputTensors.values[i]);
        }
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputShapeOpen[i]) {
            binding.BindOutput(outputTensors.namePointers[i], runtime->cpuMemory());
        } else {
            binding.BindOutput(outputTensors.namePointers[i], outputs[i]);
        }
    }
}

OnnxExecutableNetwork::Tensors OnnxExecutableNetwork::makeTensors(Side side, std::size_t& budget) const {
    const std::size_t count = runtime->tensorCount(side);
    Tensors tensors;
    tensors.names.reserve(count);  // the name pointers point into these strings
    tensors.namePointers.reserve(count);
    tensors.records.reserve(count);
    tensors.values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto description = runtime->describe(side, i);
        tensors.names.push_back(description.name);
        // The reserve above keeps names from reallocating in this loop, which could move short
        // strings and leave earlier pointers dangling.
        tensors.namePointers.push_back(tensors.names.back().c_str());
        Ort::Value value = makeFixedTensor(description.name, description.shape, description.elementType, budget);
        // An open-shape tensor gets a null data pointer, which infer() refuses for inputs until
        // reshapeTensor gives it a buffer.
        void* data = value ? dataOf(value) : nullptr;
        tensors.values.push_back(std::move(value));
        tensors.records.push_back(TensorInfo{data, std::move(description.name), std::move(description.shape),
                                             description.elementType, 0});
    }
    return tensors;
}

std::vector<Ort::Value> OnnxExecutableNetwork::makeSpareOutputs(std::size_t& budget) const {
    std::vector<Ort::Value> values;
    values.reserve(outputTensors.records.size());
    for (const TensorInfo& record : outputTensors.records) {
        values.push_back(makeFixedTensor(record.name, record.shape, record.elementType, budget));
    }
    return values;
}

Ort::Value OnnxExecutableNetwork::makeFixedTensor(const std::string& name, const std::vector<int64_t>& shape,
                                                  TensorElementType elementType, std::size_t& budget) const {
    if (hasDynamicDimension(shape)) {
        return Ort::Value{nullptr};
    }
    if (!takeFromBudget(shape, elementType, budget)) {
        throw COMMON::ZvoModelLoadingException("OnnxExecutableNetwork::makeTensors: tensor \"" + name +
                                               "\" takes the fixed-shape buffers above " +
                                               std::to_string(maxFixedTensorBytes) + " bytes");
    }
    return runtime->createTensor(shape, elementType);
}

const std::vector<TensorInfo>& OnnxExecutableNetwork::inputs() {
    return inputTensors.records;
}

const std::vector<TensorInfo>& OnnxExecutableNetwork::outputs() {
    return outputTensors.records;
}

void OnnxExecutableNetwork::reshapeTensor(const TensorInfo& tensor, const std::vector<int64_t>& shape) {
    // Zero is refused as well as negative values, since anyBelowOne tests for less than one.
    if (anyBelowOne(shape)) {
        throw COMMON::ZvoInvalidParameterException("Shape values should be non negative");
    }
    if (reshapeOn(inputTensors, tensor, shape)) {
        // The address difference is the index, valid because reshapeOn just found this very record
        // inside inputTensors.records.
        const auto index = static_cast<std::size_t>(&tensor - inputTensors.records.data());
        for (Ort::IoBinding& binding : bindings) {
            binding.BindInput(inputTensors.namePointers[index], inputTensors.values[index]);
        }
        return;
    }
    if (reshapeOn(outputTensors, tensor, shape)) {
        // The runtime allocates a reshaped output on every run, as an open one.
        const auto index = static_cast<std::size_t>(&tensor - outputTensors.records.data());
        outputShapeOpen[index] = true;
        // Keeps spareOutputs holding an empty value for each open output, which infer() then
        // refills from the runtime's result.
        spareOutputs[index] = Ort::Value{nullptr};
        for (Ort::IoBinding& binding : bindings) {
            binding.BindOutput(outputTensors.namePointers[index], runtime->cpuMemory());
        }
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
    // Same shape: the existing buffer and its contents are kept and nothing is allocated.
    if (record.shape == shape) {
        return true;
    }
    Ort::Value value = runtime->createTensor(shape, record.elementType);
    void* data = dataOf(value);
    if (data == nullptr) {
        throw COMMON::ZvoRuntimeErrorException("Failed to retrieve the tensor data pointer");
    }
    // The copy is made before anything changes, so an allocation failure here leaves the record
    // and values untouched; the steps after it cannot throw.
    std::vector<int64_t> newShape = shape;
    tensors.values[static_cast<std::size_t>(found - tensors.records.begin())] = std::move(value);
    record.data = data;
    record.shape.swap(newShape);
    return true;
}

void OnnxExecutableNetwork::infer() {
    for (const auto& record : inputTensors.records) {
        // Catches an input with an open dimension that reshapeTensor never gave a buffer.
        if (record.data == nullptr) {
            throw COMMON::ZvoInvalidParameterException("Invalid input tensor");
        }
    }
    // This binding holds the spare buffers, so the run writes where the records do not point.
    Ort::IoBinding& binding = bindings[nextBinding];
    // A binding keeps what the runtime made for an open output and would
    // hand it back as the next run's buffer, whose shape may no longer fit.
    for (std::size_t i = 0; i < outputShapeOpen.size(); ++i) {
        if (outputShapeOpen[i]) {
            binding.BindOutput(outputTensors.namePointers[i], runtime->cpuMemory());
        }
    }
    runtime->run(binding);

    // Read the open-shape outputs first; the records change only once nothing
    // can fail any more. The spare buffers of open outputs are bound nowhere.
    struct Described {
        std::vector<int64_t> shape;
        TensorElementType elementType;
    };
    std::vector<Described> described;
    // Output values are fetched only when some output is open; fixed outputs were written in
    // place.
    if (std::find(outputShapeOpen.begin(), outputShapeOpen.end(), true) != outputShapeOpen.end()) {
        std::vector<Ort::Value> produced = binding.GetOutputValues();
        for (std::size_t i = 0; i < produced.size(); ++i) {
            if (outputShapeOpen[i]) {
                const auto info = produced[i].GetTensorTypeAndShapeInfo();
                described.push_back({info.GetShape(), toTensorElementType(info.GetElementType())});
                // Parked in spareOutputs so that the swap below makes it the visible value.
                spareOutputs[i] = std::move(produced[i]);
            }
        }
    }
    // With nextBinding 1 the first run writes into spare set B through bindings[1]; this swap
    // makes B visible and A spare, and nextBinding becomes 0, whose binding holds A.
    outputTensors.values.swap(spareOutputs);
    nextBinding = 1 - nextBinding;
    auto next = described.begin();
    for (std::size_t i = 0; i < outputTensors.records.size(); ++i) {
        TensorInfo& record = outputTensors.records[i];
        record.data = dataOf(outputTensors.values[i]);
        if (outputShapeOpen[i]) {
            // described lists open outputs in increasing index, so next steps through it in the
            // same order as this loop.
            record.shape.swap(next->shape);
            record.elementType = next->elementType;
            ++next;
        }
    }
}

void OnnxExecutableNetwork::reset() {
    throw COMMON::ZvoRuntimeErrorException("OnnxExecutableNetwork::reset: Not implemented");
}

}  // namespace MURMO::INFER
