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

    // The buffers of one stream's steps, made once for inputs of one length.
    struct Workspace {
        std::vector<BLAS::Tensor> gate;
        std::vector<float> kept;
        BLAS::Tensor candidateInput;
        std::vector<BLAS::Tensor> candidate;
        std::vector<float> updated;
        std::vector<BLAS::Tensor> head;
    };

    // Throws as forward does for an input of input's length.
    Workspace makeWorkspace(const BLAS::Tensor& input);

    // forward(Tensor&&) through a workspace made for input's length, without
    // allocating: the state is updated in input, and the head's output,
    // returned, lives in the workspace. Throws as forward does, and
    // ZvoInvalidParameterException for an input of another length.
    const BLAS::Tensor& step(BLAS::Tensor& input, Workspace& workspace);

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

    std::size_t candidateLength(const BLAS::Tensor& input, std::size_t gateLength) const;

    std::shared_ptr<BLAS::MurmoBlas> blas;
    std::shared_ptr<nn::Sequential> gateSequence;
    std::shared_ptr<nn::Sequential> candidateSequence;
    std::shared_ptr<nn::Sequential> headSequence;
    std::vector<std::size_t> stateIndex;
};

}  // namespace MURMO::INFER::GRU::MINI
