/*
 * Reads a MiniLora weight into pointers, builds the module over them and derives the input, state
 * and output lengths. The lengths come from walking each pair of a projection and its full layer,
 * checking that each pair's widths chain. The header declares weights before module, so read fills
 * weights inside module's own initializer before the module is built from it. The derived lengths
 * size the workspace and the networks' tensors.
 */
#include "inference-engine/gru/GruMiniLoraExecutableNetworkRuntime.h"

#include <string>
#include <utility>

#include "inference-engine/gru/ModelShapeCheck.h"

namespace MURMO::INFER::GRU::MINI {

using BLAS::Tensor;

namespace {

constexpr const char* kWhere = "GruMiniLoraExecutableNetworkRuntime::GruMiniLoraExecutableNetworkRuntime";

// Fills out and returns it, so the module can be built from the weights in the same initializer
// expression that reads them.
const GruMiniLoraWeights& read(const Weight& weight, GruMiniLoraWeights& out) {
    readGruMiniLoraWeights(weight.values, out);
    return out;
}

// Width after a projection and its full layer, both {rows, cols} tensors,
// given the width that enters the projection.
std::size_t pairWidth(const std::vector<Tensor>& tensors, std::size_t first, std::size_t inputWidth,
                      const std::string& key) {
    const auto& projection = tensors[first].getShape();
    const auto& full = tensors[first + 1].getShape();
    // Example: a projection {16, 40} and a full layer {8, 16}, entered with width 40, give 8; a
    // projection with 39 columns fails here, naming the projection's key.
    requireShape(projection[1] == inputWidth, kWhere, keyAt(key, first));
    requireShape(full[1] == projection[0], kWhere, keyAt(key, first + 1));
    return full[0];
}

}  // namespace

GruMiniLoraExecutableNetworkRuntime::GruMiniLoraExecutableNetworkRuntime(const Weight& weight)
    : module(read(weight, weights)) {
    const auto& gru = *weights.weightGru;
    const auto& learner = *weights.weightLinear;
    stateLength = gru[1].getShape()[0];
    inputLength = gru[0].getShape()[1];
    // The input holds the state followed by at least one feature, so it must be strictly wider
    // than the state.
    requireShape(inputLength > stateLength, kWhere, "WeightGRU[0]");
    requireShape(pairWidth(gru, 0, inputLength, "WeightGRU") == stateLength, kWhere, "WeightGRU[1]");
    requireShape(pairWidth(learner, 0, inputLength, "WeightLinear") == stateLength, kWhere, "WeightLinear[1]");
    // The head pairs start from the state width, because the head reads the candidate state and
    // not the whole input.
    const std::size_t hidden1 = pairWidth(learner, 2, stateLength, "WeightLinear");
    const std::size_t hidden2 = pairWidth(learner, 4, hidden1, "WeightLinear");
    outputLength = pairWidth(learner, 6, hidden2, "WeightLinear");
}

GruMiniModule::Workspace GruMiniLoraExecutableNetworkRuntime::makeWorkspace() {
    // A zero input of inputLength values only sizes the workspace's buffers for inputs of that
    // length.
    return module.makeWorkspace(Tensor(std::vector<float>(inputLength), {inputLength}));
}

const Tensor& GruMiniLoraExecutableNetworkRuntime::run(Tensor& input, GruMiniModule::Workspace& workspace) {
    return module.step(input, workspace);
}

}  // namespace MURMO::INFER::GRU::MINI
