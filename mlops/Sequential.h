#pragma once

#include <memory>
#include <vector>

#include "mlops/Layer.h"

namespace MURMO::nn {

// Applies its layers in order, passing the running tensor by move.
class Sequential : public Layer {
public:
    explicit Sequential(const std::vector<std::shared_ptr<Layer>>& layers);

    MURMO::BLAS::Tensor forward(const MURMO::BLAS::Tensor& input) override;
    MURMO::BLAS::Tensor forward(MURMO::BLAS::Tensor&& input) override;

    // The tensors forwardThrough computes in, one per layer, shaped for inputs
    // of input's shape. Throws what the layers throw.
    std::vector<MURMO::BLAS::Tensor> makeSteps(const MURMO::BLAS::Tensor& input);

    // Runs the layers, layer i writing into steps[i] (from makeSteps), and
    // returns the last result. Allocates nothing when every layer computes in
    // its output's storage. Throws what the layers throw.
    const MURMO::BLAS::Tensor& forwardThrough(const MURMO::BLAS::Tensor& input,
                                              std::vector<MURMO::BLAS::Tensor>& steps);

private:
    std::vector<std::shared_ptr<Layer>> layers;
};

}  // namespace MURMO::nn
