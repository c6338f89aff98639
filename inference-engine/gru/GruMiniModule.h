#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "inference-engine/gru/GruMiniWeights.h"
#include "mlops/Layer.h"
#include "mlops/MurmoBlas.h"
#include "mlops/Sequential.h"

namespace MURMO::INFER::GRU::MINI {

// One step of the minimal recurrent cell and its output head. The input holds
// the previous state (its first S values) followed by the step's features;
// forward(Tensor&&) writes the new state over the old one in place and returns
// the head's output, computed from the candidate state.
class GruMiniModule : public nn::Layer {
public:
    // Throws what the linear layers throw for malformed tensors.
    explicit GruMiniModule(const GruMiniWeights& weights);

    // Steps a copy of input, leaving input untouched.
    BLAS::Tensor forward(const BLAS::Tensor& input) override;
    // Throws ZvoInvalidParameterException when the input or the weights'
    // shapes disagree; the state is then left as it was unless the head failed.
    BLAS::Tensor forward(BLAS::Tensor&& input) override;

protected:
    struct Sequences {
        std::shared_ptr<nn::Sequential> gate;
        std::shared_ptr<nn::Sequential> candidate;
        std::shared_ptr<nn::Sequential> head;
        std::size_t stateLength = 0;
    };

    explicit GruMiniModule(Sequences sequences);

private:
    static Sequences buildSequences(const GruMiniWeights& weights);

    std::shared_ptr<BLAS::MurmoBlas> blas;
    std::shared_ptr<nn::Sequential> gateSequence;
    std::shared_ptr<nn::Sequential> candidateSequence;
    std::shared_ptr<nn::Sequential> headSequence;
    std::vector<std::size_t> stateIndex;
};

}  // namespace MURMO::INFER::GRU::MINI
