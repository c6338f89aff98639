/*
 * Runs the stored layers in order, each output feeding the next layer. forward builds a new tensor
 * at every step. makeSteps and forwardThrough split that work so a caller can create one output
 * tensor per layer once and reuse them on later calls. forwardThrough indexes steps[i] without
 * checking, so steps must come from makeSteps with that many entries. With no layers, forward
 * returns the input and forwardThrough returns a reference to it.
 */
#include "mlops/Sequential.h"

#include <utility>

namespace MURMO::nn {

using MURMO::BLAS::Tensor;

Sequential::Sequential(const std::vector<std::shared_ptr<Layer>>& layers) : layers(layers) {}

Tensor Sequential::forward(const Tensor& input) {
    // Copies the input so the rvalue overload can move the running tensor through the chain.
    return forward(Tensor(input));
}

std::vector<Tensor> Sequential::makeSteps(const Tensor& input) {
    std::vector<Tensor> steps;
    steps.reserve(layers.size());
    const Tensor* running = &input;
    for (const std::shared_ptr<Layer>& layer : layers) {
        steps.push_back(layer->forward(*running));
        running = &steps.back();
    }
    return steps;
}

const Tensor& Sequential::forwardThrough(const Tensor& input, std::vector<Tensor>& steps) {
    const Tensor* running = &input;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // Each layer reads the previous step and writes into its own slot, so slot i must not be
        // the input of layer i.
        layers[i]->forwardInto(*running, steps[i]);
        running = &steps[i];
    }
    return *running;
}

Tensor Sequential::forward(Tensor&& input) {
    Tensor running(std::move(input));
    for (const std::shared_ptr<Layer>& layer : layers) {
        running = layer->forward(std::move(running));
    }
    return running;
}

}  // namespace MURMO::nn
