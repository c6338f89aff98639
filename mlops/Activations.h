/*
 * Declares the element-wise ReLU, sigmoid and tanh rules as free functions that change a tensor in
 * place, and three Layer subclasses that apply them. Each layer offers a copying forward, a
 * forward that reuses a moved-in tensor, and forwardInto, which writes into a caller's tensor.
 */
#pragma once

#include "mlops/Layer.h"

namespace MURMO::nn {

// x = x > 0 ? x : 0, so NaN and -0 become +0.
void applyReluInPlace(MURMO::BLAS::Tensor& tensor);
// x = 1 / (exp(-x) + 1) in single precision.
void applySigmoidInPlace(MURMO::BLAS::Tensor& tensor);
// x = tanh(x) in single precision.
void applyTanhInPlace(MURMO::BLAS::Tensor& tensor);

class Relu : public Layer {
public:
    MURMO::BLAS::Tensor forward(const MURMO::BLAS::Tensor& input) override;
    MURMO::BLAS::Tensor forward(MURMO::BLAS::Tensor&& input) override;
    void forwardInto(const MURMO::BLAS::Tensor& input, MURMO::BLAS::Tensor& output) override;
};

class Sigmoid : public Layer {
public:
    MURMO::BLAS::Tensor forward(const MURMO::BLAS::Tensor& input) override;
    MURMO::BLAS::Tensor forward(MURMO::BLAS::Tensor&& input) override;
    void forwardInto(const MURMO::BLAS::Tensor& input, MURMO::BLAS::Tensor& output) override;
};

class Tanh : public Layer {
public:
    MURMO::BLAS::Tensor forward(const MURMO::BLAS::Tensor& input) override;
    MURMO::BLAS::Tensor forward(MURMO::BLAS::Tensor&& input) override;
    void forwardInto(const MURMO::BLAS::Tensor& input, MURMO::BLAS::Tensor& output) override;
};

}  // namespace MURMO::nn
