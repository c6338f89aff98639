#pragma once

#include <onnxruntime_cxx_api.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference-engine/ExecutableNetworkConfiguration.h"
#include "inference-engine/IExecutableNetworkRuntime.h"
#include "inference-engine/TensorInfo.h"

namespace MURMO::INFER {

// The shared, immutable part of a graph-runtime network: one ONNX Runtime
// session made from a model's bytes (ONNX or the runtime's own ORT format).
// Networks of the same model run it from several threads at once.
class OnnxExecutableNetworkRuntime : public IExecutableNetworkRuntime {
public:
    enum class Side { Input, Output };

    struct TensorDescription {
        std::string name;
        std::vector<int64_t> shape;  // an open dimension reads as -1
        TensorElementType elementType;
    };

    // One intra-op thread unless the configuration asks for more, sequential
    // node execution, no spinning threads, memory planned once per input
    // shape and served from the session's arena. Throws
    // ZvoRuntimeErrorException "Model blob is nullptr" without model bytes,
    // Ort::Exception when the runtime refuses the model.
    explicit OnnxExecutableNetworkRuntime(const ExecutableNetworkConfiguration& config);

    std::size_t tensorCount(Side side) const;

    // Throws ZvoModelLoadingException when the value is not a tensor,
    // std::out_of_range when its element type has no engine counterpart.
    TensorDescription describe(Side side, std::size_t index) const;

    // A tensor from the default CPU allocator; its contents are not initialised.
    // Throws Ort::Exception when the runtime cannot allocate it.
    Ort::Value createTensor(const std::vector<int64_t>& shape, TensorElementType elementType) const;

    // A binding of tensors to the session's inputs and outputs, empty at
    // first. Throws Ort::Exception when the runtime cannot make it.
    Ort::IoBinding makeBinding() const;

    // Where an output bound to it is allocated by the runtime on every run.
    const Ort::MemoryInfo& cpuMemory() const { return memory; }

    // Runs the session once on the tensors bound: an output bound to a
    // tensor is written into it, one bound to cpuMemory() gets a new value.
    // Throws Ort::Exception when the run fails; the bound tensors then hold
    // whatever the run wrote into them.
    void run(const Ort::IoBinding& binding) const;

private:
    // Declared first so that it goes last: the session needs its environment.
    std::shared_ptr<Ort::Env> environment;
    // After construction the session is only read, bound and run, which the
    // runtime allows from several threads at once.
    mutable Ort::Session session{nullptr};
    OrtAllocator* allocator;  // the runtime's default CPU allocator, not owned
    Ort::MemoryInfo memory{nullptr};  // the CPU, through the session's arena
};

}  // namespace MURMO::INFER
