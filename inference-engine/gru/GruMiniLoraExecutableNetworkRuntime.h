#pragma once

#include <cstddef>

#include "inference-engine/IExecutableNetworkRuntime.h"
#include "inference-engine/Weight.h"
#include "inference-engine/gru/GruMiniLoraModule.h"

namespace MURMO::INFER::GRU::MINI {

// The shared, immutable part of a GruMiniLora model ("TRV_2.0.0"). The weight
// must outlive the runtime (the weight cache keeps every parsed weight).
class GruMiniLoraExecutableNetworkRuntime : public IExecutableNetworkRuntime {
public:
    // Throws std::logic_error naming a missing key, fails an assertion for
    // wrong tensor counts, throws ZvoModelLoadingException naming the first
    // key whose shape does not fit the others, and what the linear layers
    // throw for malformed tensors.
    explicit GruMiniLoraExecutableNetworkRuntime(const Weight& weight);

    // As GruMiniExecutableNetworkRuntime::makeWorkspace and run.
    GruMiniModule::Workspace makeWorkspace();
    const BLAS::Tensor& run(BLAS::Tensor& input, GruMiniModule::Workspace& workspace);

    std::size_t inputSize() const { return inputLength; }
    std::size_t outputSize() const { return outputLength; }
    std::size_t stateSize() const { return stateLength; }

private:
    GruMiniLoraWeights weights;
    GruMiniLoraModule module;
    std::size_t stateLength = 0;
    std::size_t inputLength = 0;
    std::size_t outputLength = 0;
};

}  // namespace MURMO::INFER::GRU::MINI
