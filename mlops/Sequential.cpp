#include "mlops/Sequential.h"

#include <utility>

namespace MURMO::nn {

using MURMO::BLAS::Tensor;

Sequential::Sequential(const std::vector<std::shared_ptr<Layer>>& layers) : layers(layers) {}

Tensor Sequential::forward(const Tensor& input) {
    return forward(Tensor(input));
}

Tensor Sequential::forward(Tensor&& input) {
    Tensor running(std::move(input));
    for (const std::shared_ptr<Layer>& layer : layers) {
        running = layer->forward(std::move(running));
    }
    return running;
}

}  // namespace MURMO::nn
