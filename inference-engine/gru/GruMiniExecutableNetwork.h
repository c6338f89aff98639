#pragma once

#include <memory>

#include "inference-engine/gru/GruMiniExecutableNetworkRuntime.h"
#include "inference-engine/gru/GruMiniNetworkBase.h"

namespace MURMO::INFER::GRU {

// One stream's Mini network over a shared runtime: the caller writes the
// features through the "Input" record, calls infer() and reads the "Output" record.
class GruMiniExecutableNetwork : public GruMiniNetworkBase {
public:
    // Fails an assertion when runtimeNetworkPtr is empty.
    explicit GruMiniExecutableNetwork(const std::shared_ptr<MINI::GruMiniExecutableNetworkRuntime>& runtimeNetworkPtr);

private:
    const BLAS::Tensor& step(BLAS::Tensor& input) override;

    std::shared_ptr<MINI::GruMiniExecutableNetworkRuntime> runtime;
    MINI::GruMiniModule::Workspace workspace;
};

}  // namespace MURMO::INFER::GRU
