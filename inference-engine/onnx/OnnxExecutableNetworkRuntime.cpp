#include "inference-engine/onnx/OnnxExecutableNetworkRuntime.h"

#include <algorithm>

#include "common/ZvoException.h"
#include "inference-engine/onnx/OnnxElementType.h"
#include "inference-engine/onnx/OnnxEnvironment.h"

namespace MURMO::INFER {

namespace {

// A host runs many networks of one session at once, each on its own thread:
// a run keeps to its calling thread unless the configuration asks for more,
// and extra threads sleep rather than spin between runs. A run of the same
// input shapes reuses the memory plan of the first and takes its buffers from
// the session's arena.
Ort::SessionOptions makeSessionOptions(int32_t threadCount) {
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(std::max(threadCount, 1));
    options.SetInterOpNumThreads(1);
    options.SetExecutionMode(ExecutionMode::ORT_SEQUENTIAL);
    options.AddConfigEntry("session.intra_op.allow_spinning", "0");
    options.AddConfigEntry("session.inter_op.allow_spinning", "0");
    options.EnableMemPattern();
    options.EnableCpuMemArena();
    return options;
}

}  // namespace

OnnxExecutableNetworkRuntime::OnnxExecutableNetworkRuntime(const ExecutableNetworkConfiguration& config)
    : allocator(Ort::AllocatorWithDefaultOptions()),
      memory(Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault)) {
    const Ort::SessionOptions options = makeSessionOptions(config.threadCount);
    if (!config.modelBytes) {
        throw COMMON::ZvoRuntimeErrorException("Model blob is nullptr");
    }
    environment = getOnnxEnvironment();
    session = Ort::Session(*environment, config.modelBytes->data(), config.modelBytes->size(), options);
    if (!session) {
        throw COMMON::ZvoRuntimeErrorException("Failed to create ONNX session");
    }
}

std::size_t OnnxExecutableNetworkRuntime::tensorCount(Side side) const {
    return side == Side::Input ? session.GetInputCount() : session.GetOutputCount();
}

OnnxExecutableNetworkRuntime::TensorDescription OnnxExecutableNetworkRuntime::describe(Side side,
                                                                                      std::size_t index) const {
    const bool input = side == Side::Input;
    std::string name = input ? session.GetInputNameAllocated(index, allocator).get()
                             : session.GetOutputNameAllocated(index, allocator).get();
    const Ort::TypeInfo typeInfo = input ? session.GetInputTypeInfo(index) : session.GetOutputTypeInfo(index);
    if (typeInfo.GetONNXType() != ONNX_TYPE_TENSOR) {
        throw COMMON::ZvoModelLoadingException("OnnxExecutableNetworkRuntime::describe: " +
                                               std::string(input ? "input" : "output") +
                                               " \"" + name + "\" is not a tensor");
    }
    const auto tensorInfo = typeInfo.GetTensorTypeAndShapeInfo();
    return {std::move(name), tensorInfo.GetShape(), toTensorElementType(tensorInfo.GetElementType())};
}

Ort::Value OnnxExecutableNetworkRuntime::createTensor(const std::vector<int64_t>& shape,
                                                      TensorElementType elementType) const {
    return Ort::Value::CreateTensor(allocator, shape.data(), shape.size(), toOrtElementType(elementType));
}

Ort::IoBinding OnnxExecutableNetworkRuntime::makeBinding() const {
    return Ort::IoBinding(session);
}

void OnnxExecutableNetworkRuntime::run(const Ort::IoBinding& binding) const {
    session.Run(Ort::RunOptions{nullptr}, binding);
}

}  // namespace MURMO::INFER
