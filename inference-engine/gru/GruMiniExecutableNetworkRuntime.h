#pragma once

#include <cstddef>

#include "inference-engine/IExecutableNetworkRuntime.h"
#include "inference-engine/Weight.h"
#include "inference-engine/gru/GruMiniModule.h"

namespace MURMO::INFER::GRU::MINI {

// The shared, immutable part of a GruMini model ("TRV_0.0.1"): its module over
// the weight's tensors. The weight must outlive the runtime (the weight cache
// keeps every parsed weight).
class GruMiniExecutableNetworkRuntime : public IExecutableNetworkRuntime {
public:
    // Throws std::logic_error naming a missing key, ZvoModelLoadingException
    // naming the first key whose shape does not fit the others, and what the
    // linear layers throw for malformed tensors.
    explicit GruMiniExecutableNetworkRuntime(const Weight& weight);

    // A workspace for one stream's steps.
    GruMiniModule::Workspace makeWorkspace();

    // One step on input ({I}: state then features) through the stream's
    // workspace, without allocating; the state part is updated in place.
    // Returns the O outputs, which live in the workspace. Throws
    // ZvoInvalidParameterException for an input of the wrong length.
    const BLAS::Tensor& run(BLAS::Tensor& input, GruMiniModule::Workspace& workspace);

    std::size_t inputSize() const { return inputLength; }
    std::size_t outputSize() const { return outputLength; }
    std::size_t stateSize() const { return stateLength; }

private:
    GruMiniWeights weights;
    GruMiniModule module;
    std::size_t stateLength = 0;
    std::size_t inputLength = 0;
    std::size_t outputLength = 0;
};

}  // namespace MURMO::INFER::GRU::MINI
