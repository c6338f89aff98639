/*
 * Implements the runtime shared by both Mini kinds. Overloads on Weights pick the reader and the
 * shape walk, and the template is instantiated for both kinds.
 */
#include "inference-engine/gru/GruMiniRuntime.h"

#include <vector>

namespace MURMO::INFER::GRU::MINI {

using BLAS::Tensor;

template <class Weights, class Module>
GruMiniRuntime<Weights, Module>::GruMiniRuntime(const Weight& weight)
    : module(readModelWeights(weight, weights)), shape(modelShape(weights)) {}

template <class Weights, class Module>
GruMiniModule::Workspace GruMiniRuntime<Weights, Module>::makeWorkspace() {
    return module.makeWorkspace(Tensor(std::vector<float>(shape.input), {shape.input}));
}

template <class Weights, class Module>
const Tensor& GruMiniRuntime<Weights, Module>::run(Tensor& input, Workspace& workspace) {
    return module.step(input, workspace);
}

// These explicit instantiations match the extern declarations in the header.
template class GruMiniRuntime<GruMiniWeights, GruMiniModule>;
template class GruMiniRuntime<GruMiniLoraWeights, GruMiniLoraModule>;

}  // namespace MURMO::INFER::GRU::MINI
