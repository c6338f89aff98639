#include "mlops/Activations.h"

#include <cmath>
#include <utility>

namespace MURMO::nn {

using MURMO::BLAS::Tensor;

namespace {

template <typename Rule>
void applyInPlace(Tensor& tensor, Rule rule) {
    for (float& x : tensor.getData()) {
        x = rule(x);
    }
}

template <typename Apply>
Tensor applyToCopy(const Tensor& input, Apply apply) {
    Tensor result(input);
    apply(result);
    return result;
}

template <typename Apply>
Tensor applyToMoved(Tensor&& input, Apply apply) {
    apply(input);
    return Tensor(std::move(input));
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

Tensor Sigmoid::forward(const Tensor& input) {
    return applyToCopy(input, applySigmoidInPlace);
}

Tensor Sigmoid::forward(Tensor&& input) {
    return applyToMoved(std::move(input), applySigmoidInPlace);
}

Tensor Tanh::forward(const Tensor& input) {
    return applyToCopy(input, applyTanhInPlace);
}

Tensor Tanh::forward(Tensor&& input) {
    return applyToMoved(std::move(input), applyTanhInPlace);
}

}  // namespace MURMO::nn
