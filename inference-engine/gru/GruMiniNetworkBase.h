#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "inference-engine/IExecutableNetwork.h"
#include "inference-engine/gru/NetworkRuntimeCheck.h"
#include "mlops/Tensor.h"

namespace MURMO::INFER::GRU {

// What the two Mini network kinds share. The input tensor holds the recurrent
// state (its first S values) followed by the F features of the step; the
// "Input" record exposes only the features, so the state stays the network's
// own. Neither buffer is ever reallocated once bound, so the records always
// point at live storage. One network serves one stream at a time.
class GruMiniNetworkBase : public IExecutableNetwork {
public:
    const std::vector<TensorInfo>& inputs() override { return inputInfos; }
    const std::vector<TensorInfo>& outputs() override { return outputInfos; }

    // Always throws ZvoFrameProcessingException: the tensors have fixed shapes.
    void reshapeTensor(const TensorInfo& tensor, const std::vector<int64_t>& shape) override;
    // Always throws ZvoRuntimeErrorException: a fresh state needs a new network.
    void reset() override;

protected:
    // The tensors of a network of the class className over runtime, sized for
    // its model with the state zero; fails an assertion
    // "<className>::<className>: runtimeNetworkPtr is nullptr" when runtime is null.
    template <class Runtime>
    GruMiniNetworkBase(std::string className, const Runtime* runtime) : GruMiniNetworkBase(std::move(className)) {
        requireNetworkRuntime(runtime != nullptr, this->className);
        bindTensors(runtime->inputSize(), runtime->stateSize(), runtime->outputSize());
    }

    // One step of runtime through workspace; throws what the runtime throws,
    // leaving the records bound.
    template <class Runtime>
    void runStep(Runtime& runtime, typename Runtime::Workspace& workspace) {
        keepOutput(runtime.run(inputTensor, workspace));
    }

private:
    explicit GruMiniNetworkBase(std::string className);

    // Sizes the tensors (state zero) and binds the records.
    void bindTensors(std::size_t inputSize, std::size_t stateSize, std::size_t outputSize);
    // Copies a step's outputs into the output tensor.
    void keepOutput(const BLAS::Tensor& stepResult);

    std::string className;
    BLAS::Tensor inputTensor;
    BLAS::Tensor outputTensor;
    std::vector<TensorInfo> inputInfos;
    std::vector<TensorInfo> outputInfos;
};

}  // namespace MURMO::INFER::GRU
