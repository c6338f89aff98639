#pragma once

#include <cstddef>

#include "inference-engine/Weight.h"
#include "inference-engine/gru/GruMiniWeights.h"

namespace MURMO::INFER::GRU::MINI {

// The lengths of a Mini model's step: I inputs (S state values, then the
// features), S state values and O outputs.
struct GruMiniShape {
    std::size_t input = 0;
    std::size_t state = 0;
    std::size_t output = 0;
};

// The kind's reader; a GruMini weight must also hold at least four learner
// layers and biases. Return out. Throw std::logic_error naming a missing key
// and ZvoModelLoadingException for too few learner layers.
const GruMiniWeights& readModelWeights(const Weight& weight, GruMiniWeights& out);
const GruMiniLoraWeights& readModelWeights(const Weight& weight, GruMiniLoraWeights& out);

// The lengths of a model, after checking that its tensors chain from the
// input to the output; throw ZvoModelLoadingException naming the first key
// whose shape does not fit the others.
GruMiniShape modelShape(const GruMiniWeights& weights);
GruMiniShape modelShape(const GruMiniLoraWeights& weights);

}  // namespace MURMO::INFER::GRU::MINI
