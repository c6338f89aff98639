#pragma once

#include <vector>

#include "inference-engine/gru/GruWeightSet.h"

namespace MURMO::INFER::GRU {

// The weights of the separable-dense kind: every dense map is a pair of
// factors, the first held in first and the second in second.
struct GruSepDenseWeightSet {
    GruWeightSet first;
    GruWeightSet second;
    const std::vector<std::vector<float>>* biasLinearNorm = nullptr;
    const std::vector<std::vector<float>>* biasNonLinearNorm = nullptr;
    const std::vector<std::vector<float>>* gainLinearNorm = nullptr;
    const std::vector<std::vector<float>>* gainNonLinearNorm = nullptr;
    const Containers::Matrix* weightGruReset1 = nullptr;
    const std::vector<float>* biasGruReset1 = nullptr;
    const Containers::Matrix* weightGruReset2 = nullptr;
    const std::vector<float>* biasGruReset2 = nullptr;
    const Containers::Matrix* weightLast = nullptr;
    const std::vector<float>* biasLast = nullptr;
};

// Reads every key strictly, in field order ("WeightLinears1" ... "BiasGRUs1",
// the same with "2", the four norm lists, "WeightGRU_resets1",
// "BiasGRU_resets1", "WeightGRU_resets2", "BiasGRU_resets2", "Wlast",
// "Blast"); throws std::logic_error naming the first key that is missing or
// of another type.
void readGruSepDenseWeightSet(const Weight& weight, GruSepDenseWeightSet& out);

}  // namespace MURMO::INFER::GRU
