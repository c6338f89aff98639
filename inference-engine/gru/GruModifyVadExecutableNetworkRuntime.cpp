/*
 * Builds the voice-activity runtime from plain GRU weights and runs one step. The state is joined
 * in front of the 244 features and the update gate is computed. The residual blocks then blend the
 * state, and the last linear matrix reduces the result to one score left in the input buffer. The
 * constructor checks every shape against the state length taken from the last non-linear matrix,
 * then sizes the workspace.
 */
#include "inference-engine/gru/GruModifyVadExecutableNetworkRuntime.h"

#include <algorithm>

#include "common/Assert.h"
#include "inference-engine/gru/GruBlockShapes.h"
#include "inference-engine/gru/ModelShapeCheck.h"

namespace MURMO::INFER::GRU {

namespace {

constexpr const char* kWhere = "GruModifyVadExecutableNetworkRuntime::GruModifyVadExecutableNetworkRuntime";

}  // namespace

GruModifyVadExecutableNetworkRuntime::GruModifyVadExecutableNetworkRuntime(const Weight& weight)
    : GruBlockRuntime(weight, readGruWeightSet, "GruModifyVadExecutableNetworkRuntime") {
    const std::size_t linearCount = weights.weightLinear->size();
    stateLength = weights.weightNonLinear->back().rows();
    requireShape(gateInputLength(weights, stateLength, kWhere) == kInputLength, kWhere, "WeightGRU");
    // Checked before the subtraction below, which would wrap around for an empty list.
    requireShape(linearCount > 0, kWhere, "WeightLinear");
    const std::size_t blockCount = linearCount - 1;
    checkResidualBlocks(weights, blockCount, stateLength, kInputLength, kWhere);
    // With no blocks the score reads the joined vector directly, so state 64 needs a 308 x 1
    // matrix; with blocks it reads the state, so 64 x 1.
    requireMatrix(weights.weightLinear->back(), blockCount == 0 ? stateLength + kInputLength : stateLength, 1, kWhere,
                  keyAt("WeightLinear", blockCount));
    workspaceWidth = std::max(stateLength + kInputLength, widestOutput(*weights.weightLinear));
}

void GruModifyVadExecutableNetworkRuntime::run(std::vector<float>& input, std::vector<float>& state,
                                               std::vector<float>&, Workspace& workspace) const {
    // v = h followed by x, kept in the input buffer.
    input.insert(input.begin(), state.begin(), state.end());
    MURMO_ASSERT(
        weights.weightGru->rows() == state.size() + kInputLength && input.size() == state.size() + kInputLength,
        "GruModifyVadExecutableNetworkRuntime::run: incorrect input dimensions.");
    updateGate->forward(input, workspace.gate);
    sigmoidLayer->forward(workspace.gate, workspace.update);

    runBlocks(linearLayers.size() - 1, Blend::TakeCandidate, input, state, workspace,
              [this](std::size_t i, const std::vector<float>& v, Workspace& work) { plainBranches(i, v, work); });
    linearLayers.back()->forward(input, workspace.linear);
    input = workspace.linear;
    // The score replaces the joined vector in input; output is left as it was.
    MURMO_ASSERT(input.size() == 1, "GruModifyVadExecutableNetworkRuntime::run: incorrect size.");
}

}  // namespace MURMO::INFER::GRU
