#pragma once

#include <cstddef>

#include "inference-engine/IExecutableNetworkRuntime.h"
#include "inference-engine/Weight.h"
#include "inference-engine/gru/GruMiniLoraModule.h"
#include "inference-engine/gru/GruMiniModule.h"
#include "inference-engine/gru/GruMiniShapes.h"

namespace MURMO::INFER::GRU::MINI {

// The shared, immutable part of a Mini model: its module over the weight's
// tensors, read as Weights. The weight must outlive the runtime (the weight
// cache keeps every parsed weight).
template <class Weights, class Module>
class GruMiniRuntime : public IExecutableNetworkRuntime {
public:
    using Workspace = GruMiniModule::Workspace;

    // Throws std::logic_error naming a missing key, ZvoModelLoadingException
    // naming the first key whose shape does not fit the others, and what the
    // module throws (wrong tensor counts, malformed tensors).
    explicit GruMiniRuntime(const Weight& weight);

    // A workspace for one stream's steps.
    Workspace makeWorkspace();

    // One step on input ({I}: state then features) through the stream's
    // workspace, without allocating; the state part is updated in place.
    // Returns the O outputs, which live in the workspace. Throws
    // ZvoInvalidParameterException for an input of the wrong length.
    const BLAS::Tensor& run(BLAS::Tensor& input, Workspace& workspace);

    std::size_t inputSize() const { return shape.input; }
    std::size_t outputSize() const { return shape.output; }
    std::size_t stateSize() const { return shape.state; }

private:
    Weights weights;
    Module module;
    GruMiniShape shape;
};

// "TRV_0.0.1".
using GruMiniExecutableNetworkRuntime = GruMiniRuntime<GruMiniWeights, GruMiniModule>;
// "TRV_2.0.0": every dense map a pair of factors.
using GruMiniLoraExecutableNetworkRuntime = GruMiniRuntime<GruMiniLoraWeights, GruMiniLoraModule>;

extern template class GruMiniRuntime<GruMiniWeights, GruMiniModule>;
extern template class GruMiniRuntime<GruMiniLoraWeights, GruMiniLoraModule>;

}  // namespace MURMO::INFER::GRU::MINI
