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

private:
    std::vector<std::shared_ptr<Layer>> layers;
};

}  // namespace MURMO::nn
