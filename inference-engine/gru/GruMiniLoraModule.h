#pragma once

#include "inference-engine/gru/GruMiniModule.h"

namespace MURMO::INFER::GRU::MINI {

// The Mini cell and head with every dense map split into a bias-free
// projection followed by a full layer; the step is GruMiniModule's.
class GruMiniLoraModule : public GruMiniModule {
public:
    // Fails an assertion when a list holds the wrong number of tensors, and
    // throws what the linear layers throw for malformed tensors.
    explicit GruMiniLoraModule(const GruMiniLoraWeights& weights);

private:
    static Sequences buildSequences(const GruMiniLoraWeights& weights);
};

}  // namespace MURMO::INFER::GRU::MINI
