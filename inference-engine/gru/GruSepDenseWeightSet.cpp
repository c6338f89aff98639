/*
 * Gathers the separable-dense weights from a parsed weight. Two strict GRU sets are read under
 * keys suffixed "1" and "2", then the norm lists, both reset-gate factors and the last layer.
 * Every lookup is strict, so a missing key throws instead of leaving an empty fallback.
 */
#include "inference-engine/gru/GruSepDenseWeightSet.h"

#include <string>

#include "inference-engine/gru/WeightLookup.h"

namespace MURMO::INFER::GRU {

namespace {

const std::string kFirstSuffix = "1";
const std::string kSecondSuffix = "2";

// With suffix "2" this reads "WeightLinears2", "BiasLinears2", "WeightNonLinears2",
// "BiasNonLinears2", "WeightGRUs2" and "BiasGRUs2".
void readFactor(const Weight& weight, GruWeightSet& out, const std::string& suffix) {
    readGruWeightSetStrict(weight, out, "WeightLinears" + suffix, "BiasLinears" + suffix, "WeightNonLinears" + suffix,
                           "BiasNonLinears" + suffix, "WeightGRUs" + suffix, "BiasGRUs" + suffix);
}

}  // namespace

void readGruSepDenseWeightSet(const Weight& weight, GruSepDenseWeightSet& out) {
    using Vectors = std::vector<std::vector<float>>;
    using Containers::Matrix;
    // The first factor set is read before the second, so when keys of both are missing the error
    // names a "1" key.
    readFactor(weight, out.first, kFirstSuffix);
    readFactor(weight, out.second, kSecondSuffix);
    const auto& map = weight.values;
    out.biasLinearNorm = getWeightValue<Vectors>(map, "BiasLinearNorm");
    out.biasNonLinearNorm = getWeightValue<Vectors>(map, "BiasNonLinearNorm");
    out.gainLinearNorm = getWeightValue<Vectors>(map, "GainLinearNorm");
    out.gainNonLinearNorm = getWeightValue<Vectors>(map, "GainNonLinearNorm");
    out.weightGruReset1 = getWeightValue<Matrix>(map, "WeightGRU_resets" + kFirstSuffix);
    out.biasGruReset1 = getWeightValue<std::vector<float>>(map, "BiasGRU_resets" + kFirstSuffix);
    out.weightGruReset2 = getWeightValue<Matrix>(map, "WeightGRU_resets" + kSecondSuffix);
    out.biasGruReset2 = getWeightValue<std::vector<float>>(map, "BiasGRU_resets" + kSecondSuffix);
    out.weightLast = getWeightValue<Matrix>(map, "Wlast");
    out.biasLast = getWeightValue<std::vector<float>>(map, "Blast");
}

}  // namespace MURMO::INFER::GRU
