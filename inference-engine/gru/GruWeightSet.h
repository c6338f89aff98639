#pragma once

#include <string>
#include <vector>

#include "common/Matrix.h"
#include "inference-engine/Weight.h"

namespace MURMO::INFER::GRU {

// One set of GRU weights, pointing into a weight's value map (never copied).
// A pointer whose key is missing points at the matching empty fallback held
// here, so the record is not copyable.
struct GruWeightSet {
    GruWeightSet() = default;
    GruWeightSet(const GruWeightSet&) = delete;
    GruWeightSet& operator=(const GruWeightSet&) = delete;

    // Dense blocks, one matrix and one bias per block; rows = inputs, cols = outputs.
    const std::vector<Containers::Matrix>* weightLinear = &noMatrices;
    const std::vector<std::vector<float>>* biasLinear = &noVectors;
    const std::vector<Containers::Matrix>* weightNonLinear = &noMatrices;
    const std::vector<std::vector<float>>* biasNonLinear = &noVectors;
    // The update gate.
    const Containers::Matrix* weightGru = &noMatrix;
    const std::vector<float>* biasGru = &noVector;

    const std::vector<Containers::Matrix> noMatrices{};
    const std::vector<std::vector<float>> noVectors{};
    const Containers::Matrix noMatrix{};
    const std::vector<float> noVector{};
};

// Reads "WeightLinear", "BaesLinear", "WeightNonLinear", "BaesNonLinear",
// "WeightGRU", "BaesGRU"; a missing or mistyped key leaves its fallback. Never throws.
void readGruWeightSet(const Weight& weight, GruWeightSet& out);

// The six fields from the given keys, in field order; throws std::logic_error
// naming the first key that is missing or of another type.
void readGruWeightSetStrict(const Weight& weight, GruWeightSet& out, const std::string& weightLinearKey,
                            const std::string& biasLinearKey, const std::string& weightNonLinearKey,
                            const std::string& biasNonLinearKey, const std::string& weightGruKey,
                            const std::string& biasGruKey);

}  // namespace MURMO::INFER::GRU
