/*
 * Checks a layer-normalized modify weight when the runtime is built, and runs one step per call. A
 * step places the state before the input, computes the update gate, runs the residual blocks, and
 * gets the output from the last nonlinear layer followed by a sigmoid. The constructor fixes the
 * state length and the workspace width that every step relies on.
 */
#include "inference-engine/gru/GruModifyExecutableNetworkRuntime.h"

#include <algorithm>

#include "common/Assert.h"
#include "inference-engine/gru/GruBlockShapes.h"
#include "inference-engine/gru/ModelShapeCheck.h"

namespace MURMO::INFER::GRU {

namespace {

constexpr const char* kWhere = "GruModifyExecutableNetworkRuntime::GruModifyExecutableNetworkRuntime";

}  // namespace

GruModifyExecutableNetworkRuntime::GruModifyExecutableNetworkRuntime(const Weight& weight)
    : GruBlockRuntime(weight, readGruLayerNormWeightSet, "GruModifyExecutableNetworkRuntime") {
    const std::size_t linearCount = weights.weightLinear->size();
    const std::size_t nonLinearCount = weights.weightNonLinear->size();
    requireShape(linearCount > 0, kWhere, "WeightLinear");
    // S is the row count of the last linear tensor, which is why the list is checked for being
    // nonempty first.
    stateLength = weights.weightLinear->back().rows();
    const std::size_t inputLength = gateInputLength(weights, stateLength, kWhere);
    // The last nonlinear tensor is the output layer, so every tensor before it counts as a block.
    const std::size_t blockCount = nonLinearCount - 1;
    checkResidualBlocks(weights, blockCount, stateLength, inputLength, kWhere);
    const auto& last = weights.weightNonLinear->back();
    // Example: with S = 8 and an input length of 32, the last layer needs 40 rows when there are
    // no blocks and 8 rows otherwise.
    requireShape(last.rows() == (blockCount == 0 ? stateLength + inputLength : stateLength), kWhere,
                 keyAt("WeightNonLinear", blockCount));
    // The workspace must be wide enough for both v and the widest nonlinear output.
    workspaceWidth = std::max(stateLength + inputLength, widestOutput(*weights.weightNonLinear));
}

void GruModifyExecutableNetworkRuntime::run(std::vector<float>& input, std::vector<float>& state,
                                            std::vector<float>& output, Workspace& workspace) const {
    // v = h followed by x, kept in the input buffer.
    input.insert(input.begin(), state.begin(), state.end());
    MURMO_ASSERT(weights.weightGru->rows() == input.size(),
                 "GruModifyExecutableNetworkRuntime::run: incorrect input dimensions.");
    updateGate->forward(input, workspace.gate);
    sigmoidLayer->forward(workspace.gate, workspace.update);

    // Every nonlinear layer except the last runs as a block, each one through the plain branches.
    runBlocks(nonLinearLayers.size() - 1, Blend::TakeCandidate, input, state, workspace,
              [this](std::size_t i, const std::vector<float>& v, Workspace& work) { plainBranches(i, v, work); });
    nonLinearLayers.back()->forward(input, workspace.linear);
    sigmoidLayer->forward(workspace.linear, output);
}

}  // namespace MURMO::INFER::GRU
