#include "inference-engine/gru/GruLayerNormExecutableNetworkRuntime.h"

#include <utility>

#include "common/Assert.h"
#include "inference-engine/gru/GruBlockShapes.h"
#include "inference-engine/gru/LayerNorm.h"
#include "inference-engine/gru/ModelShapeCheck.h"

namespace MURMO::INFER::GRU {

namespace {

constexpr const char* kWhere = "GruLayerNormExecutableNetworkRuntime::GruLayerNormExecutableNetworkRuntime";

}  // namespace

GruLayerNormExecutableNetworkRuntime::GruLayerNormExecutableNetworkRuntime(const Weight& weight) {
    readGruLayerNormWeightSet(weight, weights);
    const std::size_t linearCount = weights.weightLinear->size();
    const std::size_t nonLinearCount = weights.weightNonLinear->size();
    MURMO_ASSERT(linearCount >= nonLinearCount - 1,
                 "GruLayerNormExecutableNetworkRuntime::GruLayerNormExecutableNetworkRuntime: wrong weights' sizes.");
    initOperators(*weights.weightLinear, *weights.biasLinear, linearLayers);
    initOperators(*weights.weightNonLinear, *weights.biasNonLinear, nonLinearLayers);
    updateGate = std::make_shared<nn::MurmoMlLinearExtLayer>(*weights.weightGru, *weights.biasGru);
    resetGate = std::make_shared<nn::MurmoMlLinearExtLayer>(*weights.weightGruReset, *weights.biasGruReset);
    sigmoidLayer = std::make_shared<nn::SigmoidExt>();

    requireShape(linearCount > 0, kWhere, "WeightLinear");
    stateLength = weights.weightLinear->back().rows();
    const std::size_t inputLength = gateInputLength(weights, stateLength, kWhere);
    requireMatrix(*weights.weightGruReset, stateLength + inputLength, stateLength, kWhere, "WeightGRU_reset");
    const std::size_t blockCount = nonLinearCount - 1;
    checkResidualBlocks(weights, blockCount, stateLength, inputLength, kWhere);
    requireVectors(*weights.biasLinearNorm, blockCount, stateLength, kWhere, "BiasLinearNorm");
    requireVectors(*weights.biasNonLinearNorm, blockCount, stateLength, kWhere, "BiasNonLinearNorm");
    requireVectors(*weights.gainLinearNorm, blockCount, stateLength, kWhere, "GainLinearNorm");
    requireVectors(*weights.gainNonLinearNorm, blockCount, stateLength, kWhere, "GainNonLinearNorm");
    const auto& last = weights.weightNonLinear->back();
    requireShape(last.rows() == (blockCount == 0 ? stateLength + inputLength : stateLength), kWhere,
                 keyAt("WeightNonLinear", blockCount));
}

void GruLayerNormExecutableNetworkRuntime::run(std::vector<float>& input, std::vector<float>& state,
                                               std::vector<float>& output) const {
    std::vector<float> joined(state);
    joined.insert(joined.end(), input.begin(), input.end());
    MURMO_ASSERT(weights.weightGru->rows() == joined.size(),
                 "GruLayerNormExecutableNetworkRuntime::run: incorrect input dimensions for gru.");
    std::vector<float> gate;
    updateGate->forward(joined, gate);
    std::vector<float> update;
    sigmoidLayer->forward(gate, update);

    MURMO_ASSERT(weights.weightGruReset->rows() == joined.size(),
                 "GruLayerNormExecutableNetworkRuntime::run: incorrect input dimensions for grureset");
    resetGate->forward(joined, gate);
    std::vector<float> reset;
    sigmoidLayer->forward(gate, reset);

    // v = (h * r) followed by x, kept in the input buffer.
    std::vector<float> working;
    blas->vectorMultVector(state, reset, working);
    working.insert(working.end(), input.begin(), input.end());
    input.swap(working);

    std::vector<float> linear;
    std::vector<float> nonLinear;
    const std::size_t blockCount = nonLinearLayers.size() - 1;
    for (std::size_t i = 0; i < blockCount; ++i) {
        const auto& linearWeights = (*weights.weightLinear)[i];
        const auto& nonLinearWeights = (*weights.weightNonLinear)[i];
        MURMO_ASSERT(linearWeights.rows() == nonLinearWeights.rows() && linearWeights.cols() == nonLinearWeights.cols(),
                     "GruLayerNormExecutableNetworkRuntime::run: weight's incorrect dimensions.");
        MURMO_ASSERT(input.size() == linearWeights.rows(),
                     "GruLayerNormExecutableNetworkRuntime::run: inOut wrong dimensions.");
        nonLinearLayers[i]->forward(input, nonLinear);
        linearLayers[i]->forward(input, linear);
        applyLayerNorm(*blas, linear, (*weights.gainLinearNorm)[i], (*weights.biasLinearNorm)[i]);
        applyLayerNorm(*blas, nonLinear, (*weights.gainNonLinearNorm)[i], (*weights.biasNonLinearNorm)[i]);
        blas->affectV1ByReluAddV2(nonLinear, linear, input);
        if (i == 0) {
            std::vector<float> blended;
            blas->vectorSymmetricSumWithCoefficient(state, update, input, blended);
            state = blended;
            input = std::move(blended);
        }
    }
    nonLinearLayers.back()->forward(input, linear);
    sigmoidLayer->forward(linear, output);
}

}  // namespace MURMO::INFER::GRU
