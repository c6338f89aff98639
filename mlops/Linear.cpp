/*
 * Runs a dense layer y = W * x + b for one input vector. forwardInto checks the input against the
 * weights, brings the output to shape {out} or {1, out} and passes the product to
 * MurmoBlas::matMul, with x read as an in-by-1 column. Both forward overloads go through
 * forwardInto into a fresh tensor, so the rvalue overload does not reuse the input's storage.
 */
#include "mlops/Linear.h"

#include "common/ZvoException.h"

namespace MURMO::nn {

using MURMO::BLAS::Tensor;
using MURMO::COMMON::ZvoInvalidParameterException;

void validateLinearInput(const Tensor& input, const Tensor& weights) {
    const Tensor::ShapeType& shape = input.getShape();
    // Only the last dimension is matched, so {1, in} and {5, in} both pass here; a row count above
    // 1 is refused later, in forwardInto.
    if ((shape.size() != 1 && shape.size() != 2) || shape.back() != weights.getShape()[1]) {
        throw ZvoInvalidParameterException("validateLinearInput: Invalid input shape.");
    }
}

Linear::Linear(const Tensor& weights, const Tensor& bias)
    : weights(&weights), bias(&bias), blas(MURMO::BLAS::MurmoBlas::create()) {
    const Tensor::ShapeType& weightShape = weights.getShape();
    if (weightShape.size() != 2) {
        throw ZvoInvalidParameterException("Linear: Weights tensor must be 2D.");
    }
    // An empty bias skips both checks and later means no bias. For {out, 1} the first dimension is
    // compared the same way as for a 1D bias.
    if (bias.size() != 0) {
        const Tensor::ShapeType& biasShape = bias.getShape();
        if (biasShape.size() != 1 && !(biasShape.size() == 2 && biasShape[1] == 1)) {
            throw ZvoInvalidParameterException("Linear: Bias tensor must be either 1D or 2D with shape (row, 1).");
        }
        if (biasShape[0] != weightShape[0]) {
            throw ZvoInvalidParameterException("Linear: Weights and bias tensor shapes do not match.");
        }
    }
}

Tensor Linear::forward(const Tensor& input) {
    Tensor output;
    forwardInto(input, output);
    return output;
}

void Linear::forwardInto(const Tensor& input, Tensor& output) {
    validateLinearInput(input, *weights);
    const std::size_t out = weights->getShape()[0];
    const std::size_t in = weights->getShape()[1];
    const Tensor::ShapeType& inputShape = input.getShape();
    if (inputShape.size() == 2 && inputShape[0] != 1) {
        // One row is computed; a result of more rows has data short of its shape.
        throw ZvoInvalidParameterException("Tensor::Tensor: Tensor data doesn't correspond to it's shape.");
    }
    const Tensor::ShapeType& outputShape = output.getShape();
    // The output is resized only when its shape differs, so a reused output keeps its storage. For
    // example, W {4, 3} with input {1, 3} keeps an output that is already {1, 4}.
    const bool shaped = inputShape.size() == 2 ? outputShape.size() == 2 && outputShape[0] == 1 && outputShape[1] == out
                                               : outputShape.size() == 1 && outputShape[0] == out;
    if (!shaped) {
        output.resize(inputShape.size() == 2 ? Tensor::ShapeType{1, out} : Tensor::ShapeType{out});
    }
    // The bias is passed as out-by-1 whether it is shaped {out} or {out, 1}, since both hold out
    // floats in the same order; null tells matMul to add nothing.
    const float* biasData = bias->size() != 0 ? bias->getData().data() : nullptr;
    blas->matMul(weights->getData().data(), out, in, false, input.getData().data(), in, 1, false, biasData, out, 1,
                 output.getData().data(), out, 1);
}

Tensor Linear::forward(Tensor&& input) {
    return forward(static_cast<const Tensor&>(input));
}

}  // namespace MURMO::nn
