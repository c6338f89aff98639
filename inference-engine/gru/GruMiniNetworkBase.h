#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "inference-engine/IExecutableNetwork.h"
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
    // One step; throws what the runtime throws, leaving the records bound.
    void infer() override;
    // Always throws ZvoRuntimeErrorException: a fresh state needs a new network.
    void reset() override;

protected:
    explicit GruMiniNetworkBase(std::string className);

    // Sizes the tensors (state zero) and binds the records.
    void bindTensors(std::size_t inputSize, std::size_t stateSize, std::size_t outputSize);

private:
    // The step's outputs stay valid until the next step.
    virtual const BLAS::Tensor& step(BLAS::Tensor& input) = 0;

    std::string className;
    BLAS::Tensor inputTensor;
    BLAS::Tensor outputTensor;
    std::vector<TensorInfo> inputInfos;
    std::vector<TensorInfo> outputInfos;
};

}  // namespace MURMO::INFER::GRU
