#include "inference-engine/gru/GruModifyVadExecutableNetworkRuntime.h"

#include <utility>

#include "common/Assert.h"
#include "inference-engine/gru/GruBlockShapes.h"
#include "inference-engine/gru/ModelShapeCheck.h"

namespace MURMO::INFER::GRU {

namespace {

constexpr const char* kWhere = "GruModifyVadExecutableNetworkRuntime::GruModifyVadExecutableNetworkRuntime";

}  // namespace

GruModifyVadExecutableNetworkRuntime::GruModifyVadExecutableNetworkRuntime(const Weight& weight) {
    readGruWeightSet(weight, weights);
    const std::size_t linearCount = weights.weightLinear->size();
    const std::size_t nonLinearCount = weights.weightNonLinear->size();
    MURMO_ASSERT(linearCount >= nonLinearCount - 1,
                 "GruModifyVadExecutableNetworkRuntime::GruModifyVadExecutableNetworkRuntime: wrong weights' sizes.");
    initOperators(*weights.weightLinear, *weights.biasLinear, linearLayers);
    initOperators(*weights.weightNonLinear, *weights.biasNonLinear, nonLinearLayers);
    updateGate = std::make_shared<nn::MurmoMlLinearExtLayer>(*weights.weightGru, *weights.biasGru);
    sigmoidLayer = std::make_shared<nn::SigmoidExt>();

    stateLength = weights.weightNonLinear->back().rows();
    requireShape(gateInputLength(weights, stateLength, kWhere) == kInputLength, kWhere, "WeightGRU");
    requireShape(linearCount > 0, kWhere, "WeightLinear");
    const std::size_t blockCount = linearCount - 1;
    checkResidualBlocks(weights, blockCount, stateLength, kInputLength, kWhere);
    requireMatrix(weights.weightLinear->back(), blockCount == 0 ? stateLength + kInputLength : stateLength, 1, kWhere,
                  keyAt("WeightLinear", blockCount));
}

void GruModifyVadExecutableNetworkRuntime::run(std::vector<float>& input, std::vector<float>& state,
                                               std::vector<float>&) const {
    // v = h followed by x, kept in the input buffer.
    input.insert(input.begin(), state.begin(), state.end());
    MURMO_ASSERT(
        weights.weightGru->rows() == state.size() + kInputLength && input.size() == state.size() + kInputLength,
        "GruModifyVadExecutableNetworkRuntime::run: incorrect input dimensions.");
    std::vector<float> gate;
    updateGate->forward(input, gate);
    std::vector<float> update;
    sigmoidLayer->forward(gate, update);

    std::vector<float> linear;
    std::vector<float> nonLinear;
    const std::size_t blockCount = linearLayers.size() - 1;
    for (std::size_t i = 0; i < blockCount; ++i) {
        const auto& linearWeights = (*weights.weightLinear)[i];
        const auto& nonLinearWeights = (*weights.weightNonLinear)[i];
        MURMO_ASSERT(linearWeights.rows() == nonLinearWeights.rows() && linearWeights.cols() == nonLinearWeights.cols(),
                     "GruModifyVadExecutableNetworkRuntime::run: weight's incorrect dimensions.");
        MURMO_ASSERT(input.size() == linearWeights.rows(),
                     "GruModifyVadExecutableNetworkRuntime::run: bias's incorrect dimensions.");
        nonLinearLayers[i]->forward(input, nonLinear);
        linearLayers[i]->forward(input, linear);
        blas->affectV1ByReluAddV2(nonLinear, linear, input);
        if (i == 0) {
            std::vector<float> blended;
            blas->vectorSymmetricSumWithCoefficient(input, update, state, blended);
            state = blended;
        }
    }
    linearLayers.back()->forward(input, linear);
    input = std::move(linear);
    MURMO_ASSERT(input.size() == 1, "GruModifyVadExecutableNetworkRuntime::run: incorrect size.");
}

}  // namespace MURMO::INFER::GRU
