#include "inference-engine/gru/GruModifyExecutableNetworkRuntime.h"

#include "common/Assert.h"
#include "inference-engine/gru/GruBlockShapes.h"
#include "inference-engine/gru/ModelShapeCheck.h"

namespace MURMO::INFER::GRU {

namespace {

constexpr const char* kWhere = "GruModifyExecutableNetworkRuntime::GruModifyExecutableNetworkRuntime";

}  // namespace

GruModifyExecutableNetworkRuntime::GruModifyExecutableNetworkRuntime(const Weight& weight) {
    readGruLayerNormWeightSet(weight, weights);
    const std::size_t linearCount = weights.weightLinear->size();
    const std::size_t nonLinearCount = weights.weightNonLinear->size();
    MURMO_ASSERT(linearCount >= nonLinearCount - 1,
                 "GruModifyExecutableNetworkRuntime::GruModifyExecutableNetworkRuntime: wrong weights' sizes.");
    initOperators(*weights.weightLinear, *weights.biasLinear, linearLayers);
    initOperators(*weights.weightNonLinear, *weights.biasNonLinear, nonLinearLayers);
    updateGate = std::make_shared<nn::MurmoMlLinearExtLayer>(*weights.weightGru, *weights.biasGru);
    sigmoidLayer = std::make_shared<nn::SigmoidExt>();

    requireShape(linearCount > 0, kWhere, "WeightLinear");
    stateLength = weights.weightLinear->back().rows();
    const std::size_t inputLength = gateInputLength(weights, stateLength, kWhere);
    const std::size_t blockCount = nonLinearCount - 1;
    checkResidualBlocks(weights, blockCount, stateLength, inputLength, kWhere);
    const auto& last = weights.weightNonLinear->back();
    requireShape(last.rows() == (blockCount == 0 ? stateLength + inputLength : stateLength), kWhere,
                 keyAt("WeightNonLinear", blockCount));
}

void GruModifyExecutableNetworkRuntime::run(std::vector<float>& input, std::vector<float>& state,
                                            std::vector<float>& output) const {
    // v = h followed by x, kept in the input buffer.
    input.insert(input.begin(), state.begin(), state.end());
    MURMO_ASSERT(weights.weightGru->rows() == input.size(),
                 "GruModifyExecutableNetworkRuntime::run: incorrect input dimensions.");
    std::vector<float> gate;
    updateGate->forward(input, gate);
    std::vector<float> update;
    sigmoidLayer->forward(gate, update);

    std::vector<float> linear;
    std::vector<float> nonLinear;
    const std::size_t blockCount = nonLinearLayers.size() - 1;
    for (std::size_t i = 0; i < blockCount; ++i) {
        const auto& linearWeights = (*weights.weightLinear)[i];
        const auto& nonLinearWeights = (*weights.weightNonLinear)[i];
        MURMO_ASSERT(linearWeights.rows() == nonLinearWeights.rows() && linearWeights.cols() == nonLinearWeights.cols(),
                     "GruModifyExecutableNetworkRuntime::run: weight's incorrect dimensions.");
        MURMO_ASSERT(input.size() == linearWeights.rows(),
                     "GruModifyExecutableNetworkRuntime::run: bias's incorrect dimensions.");
        nonLinearLayers[i]->forward(input, nonLinear);
        linearLayers[i]->forward(input, linear);
        blas->affectV1ByReluAddV2(nonLinear, linear, input);
        if (i == 0) {
            std::vector<float> blended;
            blas->vectorSymmetricSumWithCoefficient(input, update, state, blended);
            state = blended;
        }
    }
    nonLinearLayers.back()->forward(input, linear);
    sigmoidLayer->forward(linear, output);
}

}  // namespace MURMO::INFER::GRU
