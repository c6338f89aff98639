/*
 * Shape checks on a GRU weight set: the input length follows from the update gate, and the first
 * blocks' matrices are checked against the state and input lengths; each failure names the key at
 * fault.
 */
#include "inference-engine/gru/GruBlockShapes.h"

#include "inference-engine/gru/ModelShapeCheck.h"

namespace MURMO::INFER::GRU {

std::size_t gateInputLength(const GruWeightSet& weights, std::size_t stateSize, const std::string& where) {
    const auto& gate = *weights.weightGru;
    requireShape(stateSize > 0 && gate.cols() == stateSize && gate.rows() > stateSize, where, "WeightGRU");
    // Example: a 321 x 64 gate with state 64 gives input 257.
    return gate.rows() - stateSize;
}

void checkResidualBlocks(const GruWeightSet& weights, std::size_t blockCount, std::size_t stateSize,
                         std::size_t inputSize, const std::string& where) {
    requireShape(weights.weightLinear->size() >= blockCount, where, "WeightLinear");
    requireShape(weights.weightNonLinear->size() >= blockCount, where, "WeightNonLinear");
    for (std::size_t i = 0; i < blockCount; ++i) {
        // Only block 0 sees the joined state and input; later blocks map state to state.
        const std::size_t rows = i == 0 ? stateSize + inputSize : stateSize;
        requireMatrix((*weights.weightLinear)[i], rows, stateSize, where, keyAt("WeightLinear", i));
        requireMatrix((*weights.weightNonLinear)[i], rows, stateSize, where, keyAt("WeightNonLinear", i));
    }
}

}  // namespace MURMO::INFER::GRU
