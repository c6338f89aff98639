/*
 * Builds the three layer sequences of the MiniLora cell and passes them to GruMiniModule, which
 * runs the step. Each dense map is a bias-free projection followed by a full layer that carries
 * the bias. The gate, the candidate and each of the three head layers therefore take two
 * consecutive tensors from their lists. The tensor counts are checked before any layer is made, so
 * indexing into the lists below stays in range.
 */
#include "inference-engine/gru/GruMiniLoraModule.h"

#include "common/Assert.h"
#include "mlops/Activations.h"
#include "mlops/Linear.h"

namespace MURMO::INFER::GRU::MINI {

using BLAS::Tensor;

namespace {

// Stands in for the bias of every bias-free projection.
const Tensor& noBiasTensor() {
    // Function-local static: it is built once, on first use, and every caller gets the same object
    // by reference.
    static const Tensor tensor;
    return tensor;
}

std::shared_ptr<nn::Layer> linear(const Tensor& weights, const Tensor& bias) {
    return std::make_shared<nn::Linear>(weights, bias);
}

}  // namespace

GruMiniLoraModule::GruMiniLoraModule(const GruMiniLoraWeights& weights) : GruMiniModule(buildSequences(weights)) {}

GruMiniModule::Sequences GruMiniLoraModule::buildSequences(const GruMiniLoraWeights& weights) {
    const auto& gru = *weights.weightGru;
    const auto& gruBias = *weights.biasGru;
    const auto& learner = *weights.weightLinear;
    const auto& learnerBias = *weights.biasLinear;
    // Reports through assertFailed with the caller's line, so each failure message points at its
    // own count check.
    const auto requireCount = [](bool condition, const char* message, std::size_t line) {
        if (!condition) {
            COMMON::assertFailed(message, __FILE_NAME__, line, "GruMiniLoraModule");
        }
    };
    // Two GRU tensors make the gate pair, eight learner tensors make four pairs, and each full
    // layer takes one bias: one for the gate and four for the learner.
    requireCount(gru.size() == 2, "GRU weights must contain 2 weight tensors", __LINE__);
    requireCount(learner.size() == 8, "Learner weights must contain 8 weight tensors", __LINE__);
    requireCount(gruBias.size() == 1, "GRU biases must contain 1 bias tensor", __LINE__);
    requireCount(learnerBias.size() == 4, "Learner biases must contain 4 bias tensors", __LINE__);

    const Tensor& none = noBiasTensor();
    auto gateProjection = linear(gru[0], none);
    auto gate = linear(gru[1], gruBias[0]);
    auto candidateProjection = linear(learner[0], none);
    auto candidate = linear(learner[1], learnerBias[0]);
    auto head1Projection = linear(learner[2], none);
    auto head1 = linear(learner[3], learnerBias[1]);
    auto head2Projection = linear(learner[4], none);
    auto head2 = linear(learner[5], learnerBias[2]);
    auto head3Projection = linear(learner[6], none);
    auto head3 = linear(learner[7], learnerBias[3]);
    auto sigmoid = std::make_shared<nn::Sigmoid>();
    // These activation objects are shared: relu appears twice in the head, and sigmoid ends both
    // the gate and the head.
    auto relu = std::make_shared<nn::Relu>();
    auto tanh = std::make_shared<nn::Tanh>();

    using Layers = std::vector<std::shared_ptr<nn::Layer>>;
    Sequences sequences;
    sequences.gate = std::make_shared<nn::Sequential>(Layers{gateProjection, gate, sigmoid});
    sequences.candidate = std::make_shared<nn::Sequential>(Layers{candidateProjection, candidate, tanh});
    sequences.head = std::make_shared<nn::Sequential>(
        Layers{head1Projection, head1, relu, head2Projection, head2, relu, head3Projection, head3, sigmoid});
    // The state length is the row count of the full gate layer, which is the gate's output width.
    sequences.stateLength = gru[1].getShape().front();
    return sequences;
}

}  // namespace MURMO::INFER::GRU::MINI
