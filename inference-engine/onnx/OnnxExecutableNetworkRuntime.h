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
    // node execution. Throws ZvoRuntimeErrorException "Model blob is nullptr"
    // without model bytes, Ort::Exception when the runtime refuses the model.
    explicit OnnxExecutableNetworkRuntime(const ExecutableNetworkConfiguration& config);

    std::size_t tensorCount(Side side) const;

    // Throws ZvoModelLoadingException when the value is not a tensor,
    // std::out_of_range when its element type has no engine counterpart.
    TensorDescription describe(Side side, std::size_t index) const;

    // A tensor from the default CPU allocator; its contents are not initialised.
    // Throws Ort::Exception when the runtime cannot allocate it.
    Ort::Value createTensor(const std::vector<int64_t>& shape, TensorElementType elementType) const;

    // Runs the session once, with one output value per output name: an
    // output given a tensor is written into it, one given an empty value gets
    // a new value that the runtime allocates. Throws Ort::Exception when the
    // run fails; the values are then left as they were, up to what the run
    // wrote into the tensors given.
    void run(const std::vector<const char*>& inputNames, const std::vector<Ort::Value>& inputValues,
             const std::vector<const char*>& outputNames, std::vector<Ort::Value>& outputValues) const;

private:
    // Declared first so that it goes last: the session needs its environment.
    std::shared_ptr<Ort::Env> environment;
    // Run is the only call made after construction, and the runtime allows it
    // from several threads at once.
    mutable Ort::Session session{nullptr};
    OrtAllocator* allocator;  // the runtime's default CPU allocator, not owned
};

}  // namespace MURMO::INFER
