/*
 * Builds the Mini runtime from a weight: reads the Mini weights, checks that the update gate and
 * the four chained linear layers agree, and records the lengths networks size their tensors from.
 * Steps go straight to the module with a per-stream workspace.
 */
#include "inference-engine/gru/GruMiniExecutableNetworkRuntime.h"

#include <string>
#include <utility>

#include "inference-engine/gru/ModelShapeCheck.h"

namespace MURMO::INFER::GRU::MINI {

using BLAS::Tensor;

namespace {

constexpr const char* kWhere = "GruMiniExecutableNetworkRuntime::GruMiniExecutableNetworkRuntime";
constexpr std::size_t kLearnerLayers = 4;

// Runs inside module's initializer; weights is declared before module, so it already exists to be
// filled, and the layer-count checks come before any layer is indexed.
const GruMiniWeights& readChecked(const Weight& weight, GruMiniWeights& out) {
    readGruMiniWeights(weight.values, out);
    requireShape(out.weightLinear->size() >= kLearnerLayers, kWhere, "WeightLinear");
    requireShape(out.biasLinear->size() >= kLearnerLayers, kWhere, "BaesLinear");
    return out;
}

// Rows of a {rows, cols} layer tensor whose cols must be inputWidth.
std::size_t layerWidth(const Tensor& weights, std::size_t inputWidth, const std::string& key) {
    requireShape(weights.getShape()[1] == inputWidth, kWhere, key);
    return weights.getShape()[0];
}

}  // namespace

GruMiniExecutableNetworkRuntime::GruMiniExecutableNetworkRuntime(const Weight& weight)
    : module(readChecked(weight, weights)) {
    const auto& linear = *weights.weightLinear;
    const auto& gateShape = weights.weightGru->getShape();
    // Example: gate {64, 321} and linear {64, 321}, {128, 64}, {64, 128}, {2, 64} give state 64
    // from the last tensor's columns, input 321, hidden 128 and 64, and output 2.
    stateLength = linear.back().getShape().back();
    inputLength = gateShape[1];
    requireShape(gateShape[0] == stateLength && inputLength > stateLength, kWhere, "WeightGRU");
    requireShape(layerWidth(linear[0], inputLength, "WeightLinear[0]") == stateLength, kWhere, "WeightLinear[0]");
    const std::size_t hidden1 = layerWidth(linear[1], stateLength, "WeightLinear[1]");
    const std::size_t hidden2 = layerWidth(linear[2], hidden1, "WeightLinear[2]");
    outputLength = layerWidth(linear[3], hidden2, "WeightLinear[3]");
}

GruMiniModule::Workspace GruMiniExecutableNetworkRuntime::makeWorkspace() {
    return module.makeWorkspace(Tensor(std::vector<float>(inputLength), {inputLength}));
}

const Tensor& GruMiniExecutableNetworkRuntime::run(Tensor& input, GruMiniModule::Workspace& workspace) {
    return module.step(input, workspace);
}

}  // namespace MURMO::INFER::GRU::MINI
