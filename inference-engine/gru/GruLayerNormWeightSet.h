#pragma once

#include <vector>

#include "inference-engine/gru/GruWeightSet.h"

namespace MURMO::INFER::GRU {

// A GRU weight set with the per-block layer-norm gains and biases and the
// reset gate. Missing entries point at the base's empty fallbacks.
struct GruLayerNormWeightSet : GruWeightSet {
    const std::vector<std::vector<float>>* biasLinearNorm = &noVectors;
    const std::vector<std::vector<float>>* biasNonLinearNorm = &noVectors;
    const std::vector<std::vector<float>>* gainLinearNorm = &noVectors;
    const std::vector<std::vector<float>>* gainNonLinearNorm = &noVectors;
    const Containers::Matrix* weightGruReset = &noMatrix;
    const std::vector<float>* biasGruReset = &noVector;
};

// readGruWeightSet, then "BiasLinearNorm", "BiasNonLinearNorm",
// "GainLinearNorm", "GainNonLinearNorm", "WeightGRU_reset", "BiasGRU_reset",
// each leaving its fallback when missing. Never throws.
void readGruLayerNormWeightSet(const Weight& weight, GruLayerNormWeightSet& out);

}  // namespace MURMO::INFER::GRU
