#pragma once

#include <memory>

#include "inference-engine/gru/GruExecutableNetworkBase.h"
#include "inference-engine/gru/GruModifyExecutableNetworkRuntime.h"

namespace MURMO::INFER::GRU {

// One stream's modify network over a shared runtime.
class GruModifyExecutableNetwork : public GruExecutableNetworkBase {
public:
    // Fails an assertion when runtimeNetworkPtr is empty.
    explicit GruModifyExecutableNetwork(const std::shared_ptr<GruModifyExecutableNetworkRuntime>& runtimeNetworkPtr);

    // One step on the reshaped input; throws what the runtime throws, after
    // which "Input" must be reshaped again.
    void infer() override;

private:
    std::shared_ptr<GruModifyExecutableNetworkRuntime> runtime;
};

}  // namespace MURMO::INFER::GRU
