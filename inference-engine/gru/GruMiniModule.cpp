#include "inference-engine/gru/GruMiniModule.h"

#include <utility>

#include "common/ZvoException.h"
#include "mlops/Activations.h"
#include "mlops/Linear.h"

namespace MURMO::INFER::GRU::MINI {

using BLAS::Tensor;

GruMiniModule::GruMiniModule(const GruMiniWeights& weights) : GruMiniModule(buildSequences(weights)) {}

GruMiniModule::GruMiniModule(Sequences sequences)
    : blas(BLAS::MurmoBlas::create()),
      gateSequence(std::move(sequences.gate)),
      candidateSequence(std::move(sequences.candidate)),
      headSequence(std::move(sequences.head)),
      stateIndex{sequences.stateLength} {}

GruMiniModule::Sequences GruMiniModule::buildSequences(const GruMiniWeights& weights) {
    const auto& linear = *weights.weightLinear;
    const auto& biases = *weights.biasLinear;
    auto gate = std::make_shared<nn::Linear>(*weights.weightGru, *weights.biasGru);
    auto candidate = std::make_shared<nn::Linear>(linear[0], biases[0]);
    auto head1 = std::make_shared<nn::Linear>(linear[1], biases[1]);
    auto head2 = std::make_shared<nn::Linear>(linear[2], biases[2]);
    auto head3 = std::make_shared<nn::Linear>(linear[3], biases[3]);
    auto sigmoid = std::make_shared<nn::Sigmoid>();
    auto relu = std::make_shared<nn::Relu>();
    auto tanh = std::make_shared<nn::Tanh>();

    Sequences sequences;
    sequences.gate = std::make_shared<nn::Sequential>(std::vector<std::shared_ptr<nn::Layer>>{gate, sigmoid});
    sequences.candidate = std::make_shared<nn::Sequential>(std::vector<std::shared_ptr<nn::Layer>>{candidate, tanh});
    sequences.head = std::make_shared<nn::Sequential>(
        std::vector<std::shared_ptr<nn::Layer>>{head1, relu, head2, relu, head3, sigmoid});
    sequences.stateLength = linear.back().getShape().back();
    return sequences;
}

Tensor GruMiniModule::forward(const Tensor& input) {
    Tensor copy(input);
    return forward(std::move(copy));
}

Tensor GruMiniModule::forward(Tensor&& input) {
    const std::size_t stateLength = stateIndex[0];
    auto& x = input.getData();
    if (x.size() < stateLength) {
        throw COMMON::ZvoInvalidParameterException("GruMiniModule::forward: input is shorter than the state.");
    }

    // z = sigmoid(Wg x + bg); x stays as it is.
    const Tensor z = gateSequence->forward(static_cast<const Tensor&>(input));
    const auto& gate = z.getData();

    // t = (1 - z) * h
    std::vector<float> kept(gate.size(), 0.0F);
    blas->vectorMultiplyBySymmetricCoefficient(x.data(), stateLength, gate.data(), gate.size(), kept.data(),
                                               kept.size());

    // c = t followed by the features; g = tanh(W0 c + b0)
    std::vector<float> candidateInput(kept);
    candidateInput.insert(candidateInput.end(), x.begin() + static_cast<std::ptrdiff_t>(stateLength), x.end());
    const std::size_t candidateLength = candidateInput.size();
    Tensor candidate = candidateSequence->forward(Tensor(std::move(candidateInput), {candidateLength}));

    // h' = z * g + t, written over h
    std::vector<float> updated;
    blas->vectorMultVector(candidate.getData(), gate, updated);
    blas->vectorPlusVector(updated.data(), updated.size(), kept.data(), kept.size(), x.data(), stateLength);

    return headSequence->forward(std::move(candidate));
}

}  // namespace MURMO::INFER::GRU::MINI
