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
};

}  // namespace MURMO::nn
