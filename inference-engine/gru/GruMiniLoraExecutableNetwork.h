#pragma once

#include <memory>

#include "inference-engine/gru/GruMiniLoraExecutableNetworkRuntime.h"
#include "inference-engine/gru/GruMiniNetworkBase.h"

namespace MURMO::INFER::GRU {

// One stream's MiniLora network over a shared runtime: the caller writes the
// features through the "Input" record, calls infer() and reads the "Output" record.
class GruMiniLoraExecutableNetwork : public GruMiniNetworkBase {
public:
    // Fails an assertion when runtimeNetworkPtr is empty.
    explicit GruMiniLoraExecutableNetwork(
        const std::shared_ptr<MINI::GruMiniLoraExecutableNetworkRuntime>& runtimeNetworkPtr);

private:
    const BLAS::Tensor& step(BLAS::Tensor& input) override;

    std::shared_ptr<MINI::GruMiniLoraExecutableNetworkRuntime> runtime;
    MINI::GruMiniModule::Workspace workspace;
};

}  // namespace MURMO::INFER::GRU
