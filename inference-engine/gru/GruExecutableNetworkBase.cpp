/*
 * Implements the per-stream side of the GRU networks: input, output and state buffers and the
 * tensor records pointing into them. A consumer reshapes "Input", which sizes the input buffer; a
 * derived infer() calls runStep, which runs the shared runtime, rebinds every record and unsizes
 * "Input". Both "State" records share the state buffer, so state carries over between steps until
 * reset().
 */
#include "inference-engine/gru/GruExecutableNetworkBase.h"

#include <algorithm>

#include "common/ZvoException.h"
#include "inference-engine/gru/NetworkRuntimeCheck.h"
#include "mlops/Tensor.h"

namespace MURMO::INFER::GRU {

namespace {

constexpr int32_t kLayout = 5;

// The element count of a two-dimensional reshape, or -1 when it is negative,
// overflows or exceeds the engine's element limit.
int64_t reshapeProduct(const std::vector<int64_t>& shape) {
    int64_t product = 0;
    // Worked cases: {1, 257} gives 257; {-1, 257} is negative and refused; {1, 0} gives 0 and is
    // accepted, leaving an empty input.
    if (__builtin_mul_overflow(shape[0], shape[1], &product) || product < 0 ||
        product > static_cast<int64_t>(BLAS::Tensor::kMaxElements)) {
        return -1;
    }
    return product;
}

std::size_t checkedStateSize(const std::string& networkName, const GruExecutableNetworkRuntime* runtime) {
    // The null check runs here, before the delegated constructor reads the state size, so a null
    // runtime is never dereferenced.
    requireNetworkRuntime(runtime != nullptr, networkName);
    return runtime->stateSize();
}

}  // namespace

GruExecutableNetworkBase::GruExecutableNetworkBase(std::size_t stateSize) : stateBuffer(stateSize, 0.0F) {
    // Index 0 is the per-frame record and the last is "State"; reshapeTensor and updateTensorInfos
    // rely on this order.
    inputInfos = {makeInputInfo(), makeStateInfo()};
    outputInfos = {makeOutputInfo(), makeStateInfo()};
}

GruExecutableNetworkBase::GruExecutableNetworkBase(const std::string& networkName,
                                                   const GruExecutableNetworkRuntime* runtime)
    : GruExecutableNetworkBase(checkedStateSize(networkName, runtime)) {}

TensorInfo GruExecutableNetworkBase::makeInputInfo() {
    return TensorInfo{nullptr, "Input", {1, -1}, TensorElementType::FLOAT32, kLayout};
}

TensorInfo GruExecutableNetworkBase::makeOutputInfo() {
    return TensorInfo{nullptr, "Output", {1, -1}, TensorElementType::FLOAT32, kLayout};
}

TensorInfo GruExecutableNetworkBase::makeStateInfo() {
    return TensorInfo{stateBuffer.data(),
                      "State",
                      {1, static_cast<int64_t>(stateBuffer.size())},
                      TensorElementType::FLOAT32,
                      kLayout};
}

void GruExecutableNetworkBase::reshapeTensor(const TensorInfo& tensor, const std::vector<int64_t>& shape) {
    const bool isInput = tensor.name == "Input";
    if (!isInput && tensor.name != "Output") {
        throw COMMON::ZvoInvalidParameterException(
            "GruExecutableNetworkBase::reshapeTensor: Only input and output tensors may be reshaped.");
    }
    const int64_t product = shape.size() == 2 ? reshapeProduct(shape) : -1;
    if (product < 0) {
        throw COMMON::ZvoInvalidParameterException(
            "GruExecutableNetworkBase::reshapeTensor: Invalid reshape dimensions.");
    }
    TensorInfo& target = isInput ? inputInfos[0] : outputInfos[0];
    // The record is matched by address, so it must be the one inputs() or outputs() returned, not
    // a copy.
    if (&tensor != &target) {
        throw COMMON::ZvoInvalidParameterException(
            "GruExecutableNetworkBase::reshapeTensor: Invalid tensor to reshape.");
    }
    target.shape = shape;
    // Reshaping "Output" changes only its shape; updateTensorInfos later resets it from the output
    // buffer's size.
    if (isInput) {
        inputBuffer.resize(static_cast<std::size_t>(product), 0.0F);
        target.data = inputBuffer.data();
    }
}

void GruExecutableNetworkBase::reset() {
    std::fill(inputBuffer.begin(), inputBuffer.end(), 0.0F);
    std::fill(outputBuffer.begin(), outputBuffer.end(), 0.0F);
    std::fill(stateBuffer.begin(), stateBuffer.end(), 0.0F);
}

void GruExecutableNetworkBase::updateTensorInfos() {
    inputInfos[0].data = inputBuffer.data();
    outputInfos[0].data = outputBuffer.data();
    outputInfos[0].shape = {1, static_cast<int64_t>(outputBuffer.size())};
    inputInfos.back().data = stateBuffer.data();
    outputInfos.back().data = stateBuffer.data();
}

void GruExecutableNetworkBase::runStep(const GruExecutableNetworkRuntime& runtime,
                                       GruExecutableNetworkRuntime::Workspace& workspace) {
    // run may grow or reallocate the vectors (the layer-norm kind inserts into the input), so both
    // paths refresh the records' pointers and leave "Input" unsized until the next reshape.
    try {
        runtime.run(inputBuffer, stateBuffer, outputBuffer, workspace);
    } catch (...) {
        inputInfos[0].shape = {1, -1};
        updateTensorInfos();
        throw;
    }
    inputInfos[0].shape = {1, -1};
    updateTensorInfos();
}

}  // namespace MURMO::INFER::GRU
