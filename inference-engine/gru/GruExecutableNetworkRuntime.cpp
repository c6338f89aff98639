/*
 * Shared machinery of the weight-based GRU runtimes: each kind builds its layers with
 * initOperators and sets stateLength and workspaceWidth, and per step calls runBlocks, which
 * renews the state after block 0. Each stream takes its own workspace from makeWorkspace, so one
 * runtime can serve many streams.
 */
#include "inference-engine/gru/GruExecutableNetworkRuntime.h"

#include <algorithm>

#include "common/Assert.h"
#include "mlops/MurmoMlLinearExtLayer.h"

namespace MURMO::INFER::GRU {

GruExecutableNetworkRuntime::GruExecutableNetworkRuntime() : blas(BLAS::MurmoBlas::create()) {}

void GruExecutableNetworkRuntime::initOperators(const std::vector<Containers::Matrix>& weights,
                                                const std::vector<std::vector<float>>& biases, Layers& layers) {
    MURMO_ASSERT(weights.size() == biases.size(),
                 "GruExecutableNetworkRuntime: initOperators: weights and biases counts should be the same.");
    // Layers are appended to whatever layers already holds.
    for (std::size_t i = 0; i < weights.size(); ++i) {
        layers.push_back(std::make_shared<nn::MurmoMlLinearExtLayer>(weights[i], biases[i]));
    }
}

std::size_t GruExecutableNetworkRuntime::widestOutput(const std::vector<Containers::Matrix>& matrices) {
    std::size_t widest = 0;
    for (const auto& matrix : matrices) {
        widest = std::max(widest, matrix.cols());
    }
    return widest;
}

GruExecutableNetworkRuntime::Workspace GruExecutableNetworkRuntime::makeWorkspace() const {
    Workspace workspace;
    for (auto* vector : {&workspace.joined, &workspace.gate, &workspace.update, &workspace.reset, &workspace.linear,
                         &workspace.nonLinear, &workspace.blended, &workspace.scratch, &workspace.squares}) {
        // Reserving reads workspaceWidth, so a kind must set it in its constructor before any
        // workspace is made.
        vector->reserve(workspaceWidth);
    }
    return workspace;
}

void GruExecutableNetworkRuntime::renewState(Blend blend, std::vector<float>& v, std::vector<float>& state,
                                             Workspace& workspace) const {
    std::vector<float>& renewed = workspace.blended;
    if (blend == Blend::KeepState) {
        // KeepState: renewed = z*h + (1-z)*v and v takes it too, so later blocks start from the
        // new state; TakeCandidate leaves v as the candidate.
        blas->vectorSymmetricSumWithCoefficient(state, workspace.update, v, renewed);
        v = renewed;
    } else {
        blas->vectorSymmetricSumWithCoefficient(v, workspace.update, state, renewed);
    }
    state = renewed;
}

}  // namespace MURMO::INFER::GRU
