#pragma once

#include <memory>

#include "inference-engine/gru/GruExecutableNetworkBase.h"
#include "inference-engine/gru/GruSepDenseExecutableNetworkRuntime.h"

namespace MURMO::INFER::GRU {

// One stream's separable-dense network over a shared runtime.
class GruSepDenseExecutableNetwork : public GruExecutableNetworkBase {
public:
    // Fails an assertion when runtimeNetworkPtr is empty.
    explicit GruSepDenseExecutableNetwork(
        const std::shared_ptr<GruSepDenseExecutableNetworkRuntime>& runtimeNetworkPtr);

    // One step on the reshaped input; throws what the runtime throws, after
    // which "Input" must be reshaped again.
    void infer() override;

private:
    std::shared_ptr<GruSepDenseExecutableNetworkRuntime> runtime;
};

}  // namespace MURMO::INFER::GRU
