/*
 * Reads the weight of either Mini kind and derives the model's input, state and output lengths.
 * While walking, it checks that each tensor's columns match the width entering it. Overloads on
 * the weight struct pick the kind's reader and shape walk. Each check goes through requireShape,
 * which names the key that broke the chain, so the first mismatch on the path from input to output
 * is the one reported.
 */
#include "inference-engine/gru/GruMiniShapes.h"

#include <string>
#include <vector>

#include "inference-engine/gru/ModelShapeCheck.h"

namespace MURMO::INFER::GRU::MINI {

using BLAS::Tensor;

namespace {

constexpr const char* kMiniWhere = "GruMiniExecutableNetworkRuntime::GruMiniExecutableNetworkRuntime";
constexpr const char* kLoraWhere = "GruMiniLoraExecutableNetworkRuntime::GruMiniLoraExecutableNetworkRuntime";
constexpr std::size_t kLearnerLayers = 4;

// Rows of a {rows, cols} layer tensor whose cols must be inputWidth.
std::size_t layerWidth(const Tensor& weights, std::size_t inputWidth, const std::string& key) {
    // The failure is always reported under the plain Mini constructor's name, since only the plain
    // walk calls this.
    requireShape(weights.getShape()[1] == inputWidth, kMiniWhere, key);
    return weights.getShape()[0];
}

// Width after a projection and its full layer, both {rows, cols} tensors,
// given the width that enters the projection.
std::size_t pairWidth(const std::vector<Tensor>& tensors, std::size_t first, std::size_t inputWidth,
                      const std::string& key) {
    const auto& projection = tensors[first].getShape();
    const auto& full = tensors[first + 1].getShape();
    // keyAt builds the indexed key for the message, so the failing tensor within the list is
    // named.
    requireShape(projection[1] == inputWidth, kLoraWhere, keyAt(key, first));
    requireShape(full[1] == projection[0], kLoraWhere, keyAt(key, first + 1));
    return full[0];
}

}  // namespace

const GruMiniWeights& readModelWeights(const Weight& weight, GruMiniWeights& out) {
    readGruMiniWeights(weight.values, out);
    // These counts are checked before modelShape indexes linear[0] through linear[3].
    requireShape(out.weightLinear->size() >= kLearnerLayers, kMiniWhere, "WeightLinear");
    requireShape(out.biasLinear->size() >= kLearnerLayers, kMiniWhere, "BaesLinear");
    return out;
}

const GruMiniLoraWeights& readModelWeights(const Weight& weight, GruMiniLoraWeights& out) {
    readGruMiniLoraWeights(weight.values, out);
    return out;
}

GruMiniShape modelShape(const GruMiniWeights& weights) {
    const auto& linear = *weights.weightLinear;
    const auto& gateShape = weights.weightGru->getShape();
    GruMiniShape shape;
    // Example: a gate {8, 40} with S = 8 gives I = 40 and 32 features; WeightLinear[0] must then
    // be {8, 40}, and the head runs from 8 to hidden1 to hidden2 to O.
    shape.state = linear.back().getShape().back();
    shape.input = gateShape[1];
    requireShape(gateShape[0] == shape.state && shape.input > shape.state, kMiniWhere, "WeightGRU");
    // The candidate layer reads the whole input width and must produce exactly S values.
    requireShape(layerWidth(linear[0], shape.input, "WeightLinear[0]") == shape.state, kMiniWhere, "WeightLinear[0]");
    const std::size_t hidden1 = layerWidth(linear[1], shape.state, "WeightLinear[1]");
    const std::size_t hidden2 = layerWidth(linear[2], hidden1, "WeightLinear[2]");
    shape.output = layerWidth(linear[3], hidden2, "WeightLinear[3]");
    return shape;
}

GruMiniShape modelShape(const GruMiniLoraWeights& weights) {
    const auto& gru = *weights.weightGru;
    const auto& learner = *weights.weightLinear;
    GruMiniShape shape;
    shape.state = gru[1].getShape()[0];
    shape.input = gru[0].getShape()[1];
    requireShape(shape.input > shape.state, kLoraWhere, "WeightGRU[0]");
    requireShape(pairWidth(gru, 0, shape.input, "WeightGRU") == shape.state, kLoraWhere, "WeightGRU[1]");
    requireShape(pairWidth(learner, 0, shape.input, "WeightLinear") == shape.state, kLoraWhere, "WeightLinear[1]");
    const std::size_t hidden1 = pairWidth(learner, 2, shape.state, "WeightLinear");
    const std::size_t hidden2 = pairWidth(learner, 4, hidden1, "WeightLinear");
    shape.output = pairWidth(learner, 6, hidden2, "WeightLinear");
    return shape;
}

}  // namespace MURMO::INFER::GRU::MINI
