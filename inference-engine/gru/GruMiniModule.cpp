/*
 * Runs one step of the minimal recurrent cell through three sequences: a gate over the whole
 * input, a candidate over the kept state and the features, and a head over the candidate.
 * makeWorkspace sizes every buffer once for one input length. step checks that length, writes the
 * new state over the first S input values and returns the head's output from the workspace.
 * forward builds a fresh workspace on each call, so streaming callers keep one workspace and call
 * step instead.
 */
#include "inference-engine/gru/GruMiniModule.h"

#include <algorithm>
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
    // S is taken from the last dimension of the final learner tensor.
    sequences.stateLength = linear.back().getShape().back();
    return sequences;
}

Tensor GruMiniModule::forward(const Tensor& input) {
    // The copy receives the in-place state update, so the caller's tensor is left unchanged.
    Tensor copy(input);
    return forward(std::move(copy));
}

Tensor GruMiniModule::forward(Tensor&& input) {
    // Allocates a workspace on every call; only step itself avoids allocating.
    Workspace workspace = makeWorkspace(input);
    return step(input, workspace);
}

std::size_t GruMiniModule::candidateLength(const Tensor& input, std::size_t gateLength) const {
    // Rejecting an input shorter than S keeps the unsigned subtraction below from wrapping around.
    if (input.getData().size() < stateIndex[0]) {
        throw COMMON::ZvoInvalidParameterException("GruMiniModule::forward: input is shorter than the state.");
    }
    // Example: S = 8, an input of 40 values and a gate width of 8 give 8 + 32 = 40, the kept state
    // followed by the 32 features.
    return gateLength + input.getData().size() - stateIndex[0];
}

GruMiniModule::Workspace GruMiniModule::makeWorkspace(const Tensor& input) {
    Workspace workspace;
    workspace.gate = gateSequence->makeSteps(input);
    // The gate's final output width, which is also the width of the kept state.
    const std::size_t gateLength = workspace.gate.back().getData().size();
    const std::size_t length = candidateLength(input, gateLength);
    workspace.kept.resize(gateLength);
    workspace.candidateInput = Tensor(std::vector<float>(length), {length});
    workspace.candidate = candidateSequence->makeSteps(workspace.candidateInput);
    workspace.updated.resize(workspace.candidate.back().getData().size());
    // The head is sized from the candidate's output, because that is what step feeds it.
    workspace.head = headSequence->makeSteps(workspace.candidate.back());
    return workspace;
}

const Tensor& GruMiniModule::step(Tensor& input, Workspace& workspace) {
    const std::size_t stateLength = stateIndex[0];
    auto& x = input.getData();
    // kept's size stands in for the gate width, so an input of another length is caught before
    // anything is written.
    if (candidateLength(input, workspace.kept.size()) != workspace.candidateInput.getData().size()) {
        throw COMMON::ZvoInvalidParameterException("GruMiniModule::step: input does not fit the workspace.");
    }

    // z = sigmoid(Wg x + bg); x stays as it is.
    const auto& gate = gateSequence->forwardThrough(input, workspace.gate).getData();

    // t = (1 - z) * h
    std::vector<float>& kept = workspace.kept;
    // Passing stateLength means only the state part of x is read here; the features stay as they
    // are for the copy below.
    blas->vectorMultiplyBySymmetricCoefficient(x.data(), stateLength, gate.data(), gate.size(), kept.data(),
                                               kept.size());

    // c = t followed by the features; g = tanh(W0 c + b0)
    auto& candidateInput = workspace.candidateInput.getData();
    // The features go right after kept, and candidateInput was sized to exactly kept plus the
    // features.
    const auto features = std::copy(kept.begin(), kept.end(), candidateInput.begin());
    std::copy(x.begin() + static_cast<std::ptrdiff_t>(stateLength), x.end(), features);
    const Tensor& candidate = candidateSequence->forwardThrough(workspace.candidateInput, workspace.candidate);

    // h' = z * g + t, written over h
    std::vector<float>& updated = workspace.updated;
    blas->vectorMultVector(candidate.getData(), gate, updated);
    // The old state is overwritten only now, after the gate and kept steps have read it; if the
    // head below throws, the new state is already in place.
    blas->vectorPlusVector(updated.data(), updated.size(), kept.data(), kept.size(), x.data(), stateLength);

    // The head reads the candidate g, not the blended new state.
    return headSequence->forwardThrough(candidate, workspace.head);
}

}  // namespace MURMO::INFER::GRU::MINI
