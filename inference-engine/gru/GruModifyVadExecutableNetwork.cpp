/*
 * Binds one stream's voice-activity runtime to fixed tensor records. "Input" and "Output" both
 * point at the 244-value input buffer, and the state record ending each list points at the state
 * buffer. Each infer() lets the runtime overwrite the input buffer with the score, then restores
 * its length and rebinds the records.
 */
#include "inference-engine/gru/GruModifyVadExecutableNetwork.h"

#include "common/Assert.h"
#include "common/ZvoException.h"

namespace MURMO::INFER::GRU {

namespace {

constexpr std::size_t kInputLength = GruModifyVadExecutableNetworkRuntime::kInputLength;

}  // namespace

// The base is built before this body runs, so an empty pointer gives it size 0 instead of being
// dereferenced, which lets the assertion below report it.
GruModifyVadExecutableNetwork::GruModifyVadExecutableNetwork(
    const std::shared_ptr<GruModifyVadExecutableNetworkRuntime>& runtimeNetworkPtr)
    : GruExecutableNetworkBase(runtimeNetworkPtr ? runtimeNetworkPtr->stateSize() : 0), runtime(runtimeNetworkPtr) {
    MURMO_ASSERT(runtime != nullptr,
                 "GruModifyVadExecutableNetwork::GruModifyVadExecutableNetwork: runtimeNetworkPtr is nullptr.");
    workspace = runtime->makeWorkspace();
    inputBuffer.resize(kInputLength, 0.0F);
    inputInfos = {makeInputInfo(), makeStateInfo()};
    outputInfos = {makeOutputInfo(), makeStateInfo()};
}

void GruModifyVadExecutableNetwork::reshapeTensor(const TensorInfo&, const std::vector<int64_t>&) {
    throw COMMON::ZvoInvalidParameterException(
        "GruModifyVadExecutableNetwork::reshapeTensor: Reshape not supported for vad");
}

void GruModifyVadExecutableNetwork::infer() {
    try {
        runtime->run(inputBuffer, stateBuffer, outputBuffer, workspace);
    } catch (...) {
        // A failed step may leave the buffer with the state still prepended; restoring the 244
        // length and rebinding keeps the records valid before rethrowing.
        inputBuffer.resize(kInputLength, 0.0F);
        updateTensorInfos();
        throw;
    }
    // After run the buffer holds one value, the score. Resizing to 244 keeps it at index 0, where
    // "Output" reads it, and zero-fills the rest. The resize may move the storage, which is why
    // the records are rebound.
    inputBuffer.resize(kInputLength, 0.0F);
    updateTensorInfos();
}

void GruModifyVadExecutableNetwork::reset() {
    throw COMMON::ZvoRuntimeErrorException("GruModifyVadExecutableNetwork::reset: Not implemented");
}

void GruModifyVadExecutableNetwork::updateTensorInfos() {
    inputInfos[0].data = inputBuffer.data();
    outputInfos[0].data = inputBuffer.data();
    // The state record is the last entry of both lists, so each step reads and overwrites the
    // state in place.
    inputInfos.back().data = stateBuffer.data();
    outputInfos.back().data = stateBuffer.data();
}

TensorInfo GruModifyVadExecutableNetwork::makeInputInfo() {
    return TensorInfo{inputBuffer.data(), "Input", {1, static_cast<int64_t>(inputBuffer.size())},
                      TensorElementType::FLOAT32, 5};
}

TensorInfo GruModifyVadExecutableNetwork::makeOutputInfo() {
    return TensorInfo{inputBuffer.data(), "Output", {1}, TensorElementType::FLOAT32, 7};
}

}  // namespace MURMO::INFER::GRU
