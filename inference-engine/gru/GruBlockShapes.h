#pragma once

#include <cstddef>
#include <string>

#include "inference-engine/gru/GruWeightSet.h"

namespace MURMO::INFER::GRU {

// Input length of a model whose update gate maps state and input,
// (S + I) x S, to the state; refuses (ZvoModelLoadingException naming
// "WeightGRU") a gate of another shape or one that leaves no input.
std::size_t gateInputLength(const GruWeightSet& weights, std::size_t stateSize, const std::string& where);

// Refuses unless the first blockCount dense blocks fit a step: both branches
// (S + I) x S for block 0 and S x S after it.
void checkResidualBlocks(const GruWeightSet& weights, std::size_t blockCount, std::size_t stateSize,
                         std::size_t inputSize, const std::string& where);

}  // namespace MURMO::INFER::GRU
