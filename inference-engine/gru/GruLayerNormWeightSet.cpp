/*
 * Fills a layer-norm weight set from a weight: the GRU base entries first, then the layer-norm
 * gains and biases and the reset gate.
 */
#include "inference-engine/gru/GruLayerNormWeightSet.h"

#include "inference-engine/gru/WeightLookup.h"

namespace MURMO::INFER::GRU {

using Vectors = std::vector<std::vector<float>>;

void readGruLayerNormWeightSet(const Weight& weight, GruLayerNormWeightSet& out) {
    readGruWeightSet(weight, out);
    const auto& map = weight.values;
    // Each fallback is one of out's own empty members, so a missing key reads as empty, and the
    // runtime's shape checks decide whether that is accepted.
    out.biasLinearNorm = getWeightValueOr<Vectors>(map, "BiasLinearNorm", &out.noVectors);
    out.biasNonLinearNorm = getWeightValueOr<Vectors>(map, "BiasNonLinearNorm", &out.noVectors);
    out.gainLinearNorm = getWeightValueOr<Vectors>(map, "GainLinearNorm", &out.noVectors);
    out.gainNonLinearNorm = getWeightValueOr<Vectors>(map, "GainNonLinearNorm", &out.noVectors);
    out.weightGruReset = getWeightValueOr<Containers::Matrix>(map, "WeightGRU_reset", &out.noMatrix);
    out.biasGruReset = getWeightValueOr<std::vector<float>>(map, "BiasGRU_reset", &out.noVector);
}

}  // namespace MURMO::INFER::GRU
