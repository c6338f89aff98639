#pragma once

#include <onnxruntime_cxx_api.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference-engine/IExecutableNetwork.h"
#include "inference-engine/onnx/OnnxExecutableNetworkRuntime.h"
#include "inference-engine/TensorInfo.h"

namespace MURMO::INFER {

// The per-stream part of a graph-runtime network: named input and output
// tensors with their own buffers, run through the shared session. Used by one
// thread at a time.
//
// Input buffers are made once (at construction, or by reshapeTensor for an
// input with an open dimension) and written in place before every run. Each
// output of fixed shape has two buffers made at construction, which the runs
// take in turn: a run writes into the one the records do not show, so a
// failed run leaves the previous outputs intact, and a run allocates no
// output. The runtime allocates an output of open shape anew on every run.
// The output records change with every infer(), so callers read them again
// after each. The tensors are bound to the session once, in two bindings, one
// for each set of output buffers; a run names nothing.
class OnnxExecutableNetwork : public IExecutableNetwork {
public:
    // Largest total size of the buffers made at construction, in bytes.
    static constexpr std::size_t maxFixedTensorBytes = std::size_t{64} << 20;

    // Asserts on an empty runtime. Throws ZvoModelLoadingException when an
    // input or output is not a tensor or the fixed-shape inputs and outputs
    // (outputs twice) together need more than maxFixedTensorBytes (checked
    // before allocating),
    // std::out_of_range when an element type has no engine counterpart,
    // Ort::Exception when the runtime fails.
    explicit OnnxExecutableNetwork(std::shared_ptr<OnnxExecutableNetworkRuntime> runtime);

    const std::vector<TensorInfo>& inputs() override;
    const std::vector<TensorInfo>& outputs() override;

    // Accepts only the network's own records (compared by address) and shapes
    // whose every value is at least 1. Throws ZvoInvalidParameterException on
    // a refusal, Ort::Exception when the runtime cannot allocate the tensor.
    void reshapeTensor(const TensorInfo& tensor, const std::vector<int64_t>& shape) override;

    // Throws ZvoInvalidParameterException "Invalid input tensor" while an input
    // has no buffer, Ort::Exception when the run fails. On failure the output
    // records and buffers stay those of the previous run.
    void infer() override;

    // Always throws ZvoRuntimeErrorException: the network keeps no state; a
    // caller carries recurrent state from outputs to inputs itself.
    void reset() override;

private:
    struct Tensors {
        std::vector<const char*> namePointers;  // into names
        std::vector<std::string> names;
        std::vector<TensorInfo> records;
        std::vector<Ort::Value> values;  // an empty value while a record has no buffer
    };

    // Take the bytes of every buffer they make from budget.
    Tensors makeTensors(OnnxExecutableNetworkRuntime::Side side, std::size_t& budget) const;
    std::vector<Ort::Value> makeSpareOutputs(std::size_t& budget) const;
    // An empty value for a shape with an open dimension.
    Ort::Value makeFixedTensor(const std::string& name, const std::vector<int64_t>& shape,
                               TensorElementType elementType, std::size_t& budget) const;
    bool reshapeOn(Tensors& tensors, const TensorInfo& tensor, const std::vector<int64_t>& shape);
    // Binds every input that has a buffer, and each output to its buffer in
    // outputs or, for an open shape, to the runtime's memory.
    void bind(Ort::IoBinding& binding, const std::vector<Ort::Value>& outputs) const;

    // Declared first so that it goes last, after every value it made.
    std::shared_ptr<OnnxExecutableNetworkRuntime> runtime;
    Tensors inputTensors;
    Tensors outputTensors;
    // What the next run writes into: the second buffer of each fixed-shape
    // output, an empty value for each open one.
    std::vector<Ort::Value> spareOutputs;
    std::vector<bool> outputShapeOpen;
    // bindings[nextBinding] holds the buffers of spareOutputs, the other one
    // those the records show.
    std::array<Ort::IoBinding, 2> bindings{Ort::IoBinding{nullptr}, Ort::IoBinding{nullptr}};
    std::size_t nextBinding = 1;
};

}  // namespace MURMO::INFER
