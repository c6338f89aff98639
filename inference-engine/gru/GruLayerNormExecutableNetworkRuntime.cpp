/*
 * Builds and steps the layer-norm GRU kind. The constructor takes the state length from the last
 * linear matrix and the input length from the update gate, checks every other matrix and norm
 * vector against them, and sizes the workspace. A step joins state and input, computes update and
 * reset gates, passes (h * r) then x through the layer-normed residual blocks, renewing the state
 * after block 0, and ends with the last non-linear layer and a sigmoid.
 */
#include "inference-engine/gru/GruLayerNormExecutableNetworkRuntime.h"

#include <algorithm>

#include "common/Assert.h"
#include "inference-engine/gru/GruBlockShapes.h"
#include "inference-engine/gru/LayerNorm.h"
#include "inference-engine/gru/ModelShapeCheck.h"

namespace MURMO::INFER::GRU {

namespace {

constexpr const char* kWhere = "GruLayerNormExecutableNetworkRuntime::GruLayerNormExecutableNetworkRuntime";

}  // namespace

GruLayerNormExecutableNetworkRuntime::GruLayerNormExecutableNetworkRuntime(const Weight& weight)
    : GruBlockRuntime(weight, readGruLayerNormWeightSet, "GruLayerNormExecutableNetworkRuntime"),
      resetGate(std::make_shared<nn::MurmoMlLinearExtLayer>(*weights.weightGruReset, *weights.biasGruReset)) {
    const std::size_t linearCount = weights.weightLinear->size();
    const std::size_t nonLinearCount = weights.weightNonLinear->size();
    requireShape(linearCount > 0, kWhere, "WeightLinear");
    stateLength = weights.weightLinear->back().rows();
    const std::size_t inputLength = gateInputLength(weights, stateLength, kWhere);
    requireMatrix(*weights.weightGruReset, stateLength + inputLength, stateLength, kWhere, "WeightGRU_reset");
    // The last non-linear matrix is the output layer, so there is one block fewer; the base
    // constructor has ensured at least one such matrix.
    const std::size_t blockCount = nonLinearCount - 1;
    checkResidualBlocks(weights, blockCount, stateLength, inputLength, kWhere);
    requireVectors(*weights.biasLinearNorm, blockCount, stateLength, kWhere, "BiasLinearNorm");
    requireVectors(*weights.biasNonLinearNorm, blockCount, stateLength, kWhere, "BiasNonLinearNorm");
    requireVectors(*weights.gainLinearNorm, blockCount, stateLength, kWhere, "GainLinearNorm");
    requireVectors(*weights.gainNonLinearNorm, blockCount, stateLength, kWhere, "GainNonLinearNorm");
    const auto& last = weights.weightNonLinear->back();
    requireShape(last.rows() == (blockCount == 0 ? stateLength + inputLength : stateLength), kWhere,
                 keyAt("WeightNonLinear", blockCount));
    // Example: state 64, input 257 and a widest non-linear output of 257 give 321.
    workspaceWidth = std::max(stateLength + inputLength, widestOutput(*weights.weightNonLinear));
}

void GruLayerNormExecutableNetworkRuntime::run(std::vector<float>& input, std::vector<float>& state,
                                               std::vector<float>& output, Workspace& workspace) const {
    std::vector<float>& joined = workspace.joined;
    // joined is state then input, the row order the gate matrices expect; e.g. 64 + 257 = 321
    // rows.
    joined.assign(state.begin(), state.end());
    joined.insert(joined.end(), input.begin(), input.end());
    MURMO_ASSERT(weights.weightGru->rows() == joined.size(),
                 "GruLayerNormExecutableNetworkRuntime::run: incorrect input dimensions for gru.");
    updateGate->forward(joined, workspace.gate);
    sigmoidLayer->forward(workspace.gate, workspace.update);
    // workspace.gate is reused here: the update pre-activation has already passed through the
    // sigmoid into workspace.update.
    resetGate->forward(joined, workspace.gate);
    sigmoidLayer->forward(workspace.gate, workspace.reset);

    // v = (h * r) followed by x, kept in the input buffer.
    blas->vectorMultVector(state, workspace.reset, workspace.blended);
    input.insert(input.begin(), workspace.blended.begin(), workspace.blended.end());

    runBlocks(nonLinearLayers.size() - 1, Blend::KeepState, input, state, workspace,
              [this](std::size_t i, const std::vector<float>& v, Workspace& work) {
                  nonLinearLayers[i]->forward(v, work.nonLinear);
                  linearLayers[i]->forward(v, work.linear);
                  applyLayerNorm(*blas, work.linear, (*weights.gainLinearNorm)[i], (*weights.biasLinearNorm)[i],
                                 work.squares);
                  applyLayerNorm(*blas, work.nonLinear, (*weights.gainNonLinearNorm)[i],
                                 (*weights.biasNonLinearNorm)[i], work.squares);
              });
    nonLinearLayers.back()->forward(input, workspace.linear);
    sigmoidLayer->forward(workspace.linear, output);
}

}  // namespace MURMO::INFER::GRU
