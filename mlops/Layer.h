#pragma once

#include "mlops/Tensor.h"

namespace MURMO::nn {

// A stateless tensor layer.
class Layer {
public:
    virtual ~Layer() = default;

    // Leaves input untouched and returns a new tensor.
    virtual MURMO::BLAS::Tensor forward(const MURMO::BLAS::Tensor& input) = 0;
    // May compute in input's storage and return it.
    virtual MURMO::BLAS::Tensor forward(MURMO::BLAS::Tensor&& input) = 0;
    // Writes what forward(input) returns into output, which must not be
    // input. Layers that override it reuse output's storage and allocate
    // nothing once output holds a result of the same shape; this default
    // computes forward and copies. Throws what forward throws.
    virtual void forwardInto(const MURMO::BLAS::Tensor& input, MURMO::BLAS::Tensor& output) {
        output = forward(input);
    }
};

}  // namespace MURMO::nn
