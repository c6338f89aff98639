#pragma once

#include <memory>
#include <vector>

#include "inference-engine/gru/GruExecutableNetworkBase.h"
#include "inference-engine/gru/GruModifyVadExecutableNetworkRuntime.h"

namespace MURMO::INFER::GRU {

// One stream's voice-activity network: "Input" is a fixed {1, 244} buffer and
// "Output" ({1}) is its first element, holding the frame's raw score after
// infer(). Read the score before writing the next frame's features.
class GruModifyVadExecutableNetwork : public GruExecutableNetworkBase {
public:
    // Fails an assertion when runtimeNetworkPtr is empty.
    explicit GruModifyVadExecutableNetwork(
        const std::shared_ptr<GruModifyVadExecutableNetworkRuntime>& runtimeNetworkPtr);

    // Always throws ZvoInvalidParameterException: the shapes are fixed.
    void reshapeTensor(const TensorInfo& tensor, const std::vector<int64_t>& shape) override;
    // One step; throws what the runtime throws, leaving the input 244 values
    // long and the records bound.
    void infer() override;
    // Always throws ZvoRuntimeErrorException: a fresh state needs a new network.
    void reset() override;

    void updateTensorInfos() override;
    TensorInfo makeInputInfo() override;
    TensorInfo makeOutputInfo() override;

private:
    std::shared_ptr<GruModifyVadExecutableNetworkRuntime> runtime;
    GruExecutableNetworkRuntime::Workspace workspace;
};

}  // namespace MURMO::INFER::GRU
