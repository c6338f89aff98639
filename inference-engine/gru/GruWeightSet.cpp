/*
 * Fills a GRU weight set with pointers into a weight's value map, in one of two ways. The lenient
 * reader leaves a pointer at the set's own empty fallback when its key is missing or mistyped. The
 * strict reader takes caller-given keys and throws on such a key. Both leave shape checks to the
 * runtimes.
 */
#include "inference-engine/gru/GruWeightSet.h"

#include "inference-engine/gru/WeightLookup.h"

namespace MURMO::INFER::GRU {

using Containers::Matrix;
using Matrices = std::vector<Matrix>;
using Vectors = std::vector<std::vector<float>>;

void readGruWeightSet(const Weight& weight, GruWeightSet& out) {
    const auto& map = weight.values;
    // The fallbacks are members of out itself and the set cannot be copied, so they stay valid for
    // as long as the set lives. Empty lists are left to the runtime constructors' checks.
    out.weightLinear = getWeightValueOr<Matrices>(map, "WeightLinear", &out.noMatrices);
    out.biasLinear = getWeightValueOr<Vectors>(map, "BaesLinear", &out.noVectors);
    out.weightNonLinear = getWeightValueOr<Matrices>(map, "WeightNonLinear", &out.noMatrices);
    out.biasNonLinear = getWeightValueOr<Vectors>(map, "BaesNonLinear", &out.noVectors);
    out.weightGru = getWeightValueOr<Matrix>(map, "WeightGRU", &out.noMatrix);
    out.biasGru = getWeightValueOr<std::vector<float>>(map, "BaesGRU", &out.noVector);
}

void readGruWeightSetStrict(const Weight& weight, GruWeightSet& out, const std::string& weightLinearKey,
                            const std::string& biasLinearKey, const std::string& weightNonLinearKey,
                            const std::string& biasNonLinearKey, const std::string& weightGruKey,
                            const std::string& biasGruKey) {
    const auto& map = weight.values;
    // Fields are read in this order, so the first bad key among the six is the one named.
    out.weightLinear = getWeightValue<Matrices>(map, weightLinearKey);
    out.biasLinear = getWeightValue<Vectors>(map, biasLinearKey);
    out.weightNonLinear = getWeightValue<Matrices>(map, weightNonLinearKey);
    out.biasNonLinear = getWeightValue<Vectors>(map, biasNonLinearKey);
    out.weightGru = getWeightValue<Matrix>(map, weightGruKey);
    out.biasGru = getWeightValue<std::vector<float>>(map, biasGruKey);
}

}  // namespace MURMO::INFER::GRU
