/*
 * Fills a weight struct with pointers into the value map for the four keys. The keys are read in a
 * fixed order, so the first missing key is the one reported.
 */
#include "inference-engine/gru/GruMiniWeights.h"

#include "inference-engine/gru/WeightLookup.h"

namespace MURMO::INFER::GRU::MINI {

using BLAS::Tensor;

void readGruMiniWeights(const Containers::ValueMap& map, GruMiniWeights& out) {
    out.weightLinear = getWeightValue<std::vector<Tensor>>(map, "WeightLinear");
    out.biasLinear = getWeightValue<std::vector<Tensor>>(map, "BaesLinear");
    out.weightGru = getWeightValue<Tensor>(map, "WeightGRU");
    out.biasGru = getWeightValue<Tensor>(map, "BaesGRU");
}

void readGruMiniLoraWeights(const Containers::ValueMap& map, GruMiniLoraWeights& out) {
    out.weightLinear = getWeightValue<std::vector<Tensor>>(map, "WeightLinear");
    out.biasLinear = getWeightValue<std::vector<Tensor>>(map, "BaesLinear");
    // Unlike the plain reader, this one reads the GRU weight and bias as lists, one tensor per
    // factor.
    out.weightGru = getWeightValue<std::vector<Tensor>>(map, "WeightGRU");
    out.biasGru = getWeightValue<std::vector<Tensor>>(map, "BaesGRU");
}

}  // namespace MURMO::INFER::GRU::MINI
