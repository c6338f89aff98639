/*
 * Implements ReLU, sigmoid and tanh as element-wise rules over a tensor's float data. One in-place
 * function per rule does the work. Each layer's three entry points route that function through
 * small helpers that apply it to a copy, to the moved-in tensor itself, or to a caller's output
 * tensor after copying the input there.
 */
#include "mlops/Activations.h"

#include <cmath>
#include <utility>

namespace MURMO::nn {

using MURMO::BLAS::Tensor;

namespace {

// Rule maps one float to its replacement and is applied to every element in storage order.
template <typename Rule>
void applyInPlace(Tensor& tensor, Rule rule) {
    for (float& x : tensor.getData()) {
        x = rule(x);
    }
}

template <typename Apply>
Tensor applyToCopy(const Tensor& input, Apply apply) {
    // The copy leaves the caller's input untouched; only the result is changed.
    Tensor result(input);
    apply(result);
    return result;
}

template <typename Apply>
Tensor applyToMoved(Tensor&& input, Apply apply) {
    // No copy is made: the caller's tensor is changed and its storage moved into the result.
    apply(input);
    return Tensor(std::move(input));
}

// Copies input into output's storage, then applies in place.
template <typename Apply>
void applyInto(const Tensor& input, Tensor& output, Apply apply) {
    // Resizes only on a shape mismatch, so an output of the right shape keeps its storage across
    // calls.
    if (output.getShape() != input.getShape()) {
        output.resize(input.getShape());
    }
    // assign overwrites whatever output held, and the rule then runs on output alone, leaving
    // input unchanged.
    output.getData().assign(input.getData().begin(), input.getData().end());
    apply(output);
}

}  // namespace

void applyReluInPlace(Tensor& tensor) {
    applyInPlace(tensor, [](float x) { return x > 0.0f ? x : 0.0f; });
}

void applySigmoidInPlace(Tensor& tensor) {
    applyInPlace(tensor, [](float x) { return 1.0f / (std::exp(-x) + 1.0f); });
}

void applyTanhInPlace(Tensor& tensor) {
    applyInPlace(tensor, [](float x) { return std::tanh(x); });
}

Tensor Relu::forward(const Tensor& input) {
    return applyToCopy(input, applyReluInPlace);
}

Tensor Relu::forward(Tensor&& input) {
    return applyToMoved(std::move(input), applyReluInPlace);
}

void Relu::forwardInto(const Tensor& input, Tensor& output) {
    applyInto(input, output, applyReluInPlace);
}

Tensor Sigmoid::forward(const Tensor& input) {
    return applyToCopy(input, applySigmoidInPlace);
}

Tensor Sigmoid::forward(Tensor&& input) {
    return applyToMoved(std::move(input), applySigmoidInPlace);
}

void Sigmoid::forwardInto(const Tensor& input, Tensor& output) {
    applyInto(input, output, applySigmoidInPlace);
}

Tensor Tanh::forward(const Tensor& input) {
    return applyToCopy(input, applyTanhInPlace);
}

Tensor Tanh::forward(Tensor&& input) {
    return applyToMoved(std::move(input), applyTanhInPlace);
}

void Tanh::forwardInto(const Tensor& input, Tensor& output) {
    applyInto(input, output, applyTanhInPlace);
}

}  // namespace MURMO::nn
