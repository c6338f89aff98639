#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "common/Matrix.h"
#include "inference-engine/IExecutableNetworkRuntime.h"
#include "mlops/MlExtLayer.h"
#include "mlops/MurmoBlas.h"

namespace MURMO::INFER::GRU {

// Base of the runtimes of the layer-norm, modify, voice-activity and
// separable-dense kinds: the immutable part built from one weight, stepped by
// any number of networks at once.
class GruExecutableNetworkRuntime : public IExecutableNetworkRuntime {
public:
    using Layers = std::vector<std::shared_ptr<nn::MlExtLayer>>;

    // The hidden-state length.
    virtual std::size_t stateSize() const { return stateLength; }

    // One recurrent step: reads input and state, replaces state with the new
    // hidden state and writes output; input is the step's working vector and
    // leaves with contents of the kind's choosing. Throws (or fails an
    // assertion) when the lengths do not fit the model.
    virtual void run(std::vector<float>& input, std::vector<float>& state, std::vector<float>& output) const = 0;

protected:
    GruExecutableNetworkRuntime();

    // Appends one linear layer per (matrix, bias) pair. Fails an assertion
    // when the counts differ or a bias does not match its matrix.
    static void initOperators(const std::vector<Containers::Matrix>& weights,
                              const std::vector<std::vector<float>>& biases, Layers& layers);

    std::size_t stateLength = 0;
    std::shared_ptr<BLAS::MurmoBlas> blas;
};

}  // namespace MURMO::INFER::GRU
