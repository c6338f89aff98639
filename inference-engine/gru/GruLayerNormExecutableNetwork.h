#pragma once

#include <memory>

#include "inference-engine/gru/GruExecutableNetworkBase.h"
#include "inference-engine/gru/GruLayerNormExecutableNetworkRuntime.h"

namespace MURMO::INFER::GRU {

// One stream's layer-norm network over a shared runtime.
class GruLayerNormExecutableNetwork : public GruExecutableNetworkBase {
public:
    // Fails an assertion when runtimeNetworkPtr is empty.
    explicit GruLayerNormExecutableNetwork(
        const std::shared_ptr<GruLayerNormExecutableNetworkRuntime>& runtimeNetworkPtr);

    // One step on the reshaped input; throws what the runtime throws, after
    // which "Input" must be reshaped again.
    void infer() override;

private:
    std::shared_ptr<GruLayerNormExecutableNetworkRuntime> runtime;
};

}  // namespace MURMO::INFER::GRU
