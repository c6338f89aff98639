#pragma once

#include <memory>

#include "mlops/Layer.h"
#include "mlops/MurmoBlas.h"

namespace MURMO::nn {

// Throws ZvoInvalidParameterException "validateLinearInput: Invalid input shape."
// unless input is 1D or 2D with its last dimension equal to weights' second.
void validateLinearInput(const MURMO::BLAS::Tensor& input, const MURMO::BLAS::Tensor& weights);

// y = W * x + b with W of shape {out, in} and b of shape {out} or {out, 1}, or
// an empty tensor for no bias. Keeps pointers to the weights and the bias,
// which must outlive the layer; temporaries are refused at compile time.
// A 2D input {n, in} gives {n, out}; only n = 1 is computable, larger n is
// refused by the result tensor (ZvoInvalidParameterException).
class Linear : public Layer {
public:
    // Throws ZvoInvalidParameterException for weights that are not 2D or a
    // non-empty bias of another shape.
    Linear(const MURMO::BLAS::Tensor& weights, const MURMO::BLAS::Tensor& bias);
    Linear(MURMO::BLAS::Tensor&& weights, const MURMO::BLAS::Tensor& bias) = delete;
    Linear(const MURMO::BLAS::Tensor& weights, MURMO::BLAS::Tensor&& bias) = delete;
    Linear(MURMO::BLAS::Tensor&& weights, MURMO::BLAS::Tensor&& bias) = delete;

    MURMO::BLAS::Tensor forward(const MURMO::BLAS::Tensor& input) override;
    MURMO::BLAS::Tensor forward(MURMO::BLAS::Tensor&& input) override;
    void forwardInto(const MURMO::BLAS::Tensor& input, MURMO::BLAS::Tensor& output) override;

private:
    const MURMO::BLAS::Tensor* weights;
    const MURMO::BLAS::Tensor* bias;
    std::shared_ptr<MURMO::BLAS::MurmoBlas> blas;
};

}  // namespace MURMO::nn
