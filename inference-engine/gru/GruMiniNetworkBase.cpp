/*
 * Holds a Mini network's input and output tensors and the records that expose them. bindTensors
 * sizes both tensors once and points the records at their storage. keepOutput copies each step's
 * result into the output tensor. Reshape and reset are refused.
 */
#include "inference-engine/gru/GruMiniNetworkBase.h"

#include <algorithm>
#include <utility>

#include "common/Assert.h"
#include "common/ZvoException.h"

namespace MURMO::INFER::GRU {

using BLAS::Tensor;

GruMiniNetworkBase::GruMiniNetworkBase(std::string className)
    : className(std::move(className)), inputInfos(1), outputInfos(1) {}

void GruMiniNetworkBase::bindTensors(std::size_t inputSize, std::size_t stateSize, std::size_t outputSize) {
    // The tensors are resized only here, so the record pointers set below keep pointing at live
    // storage.
    inputTensor.resize({inputSize});
    outputTensor.resize({outputSize});
    // Example: an input of 40 and a state of 8 give a record starting 8 values in, with shape {1,
    // 32}.
    const auto featureCount = static_cast<int64_t>(inputSize - stateSize);
    inputInfos[0] = TensorInfo{inputTensor.getData().data() + stateSize, "Input", {1, featureCount},
                               TensorElementType::FLOAT32, 5};
    outputInfos[0] = TensorInfo{outputTensor.getData().data(), "Output", {1, static_cast<int64_t>(outputSize)},
                                TensorElementType::FLOAT32, 5};
}

void GruMiniNetworkBase::reshapeTensor(const TensorInfo&, const std::vector<int64_t>&) {
    throw COMMON::ZvoFrameProcessingException(className +
                                              "::reshapeTensor: TRV model inputs and outputs cannot be reshaped.");
}

void GruMiniNetworkBase::keepOutput(const Tensor& stepResult) {
    const auto& result = stepResult.getData();
    auto& output = outputTensor.getData();
    // The copy writes into storage the "Output" record points at, so the result must match the
    // output tensor's size exactly.
    MURMO_ASSERT(result.size() == output.size(), "GruMiniNetworkBase::infer: the step's output has the wrong size");
    std::copy(result.begin(), result.end(), output.begin());
}

void GruMiniNetworkBase::reset() {
    throw COMMON::ZvoRuntimeErrorException(className + "::reset: Not implemented");
}

}  // namespace MURMO::INFER::GRU
