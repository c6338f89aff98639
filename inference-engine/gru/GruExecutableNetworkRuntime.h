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
// any number of networks at once, each through its own workspace.
class GruExecutableNetworkRuntime : public IExecutableNetworkRuntime {
public:
    using Layers = std::vector<std::shared_ptr<nn::MlExtLayer>>;

    // The vectors of one stream's steps. makeWorkspace reserves every one for
    // the model's widest vector, so that a step never allocates.
    struct Workspace {
        std::vector<float> joined;
        std::vector<float> gate;
        std::vector<float> update;
        std::vector<float> reset;
        std::vector<float> linear;
        std::vector<float> nonLinear;
        std::vector<float> blended;
        std::vector<float> scratch;
        std::vector<float> squares;
    };

    // The hidden-state length.
    virtual std::size_t stateSize() const { return stateLength; }

    // A workspace for one stream's steps.
    Workspace makeWorkspace() const;

    // One recurrent step: reads input and state, replaces state with the new
    // hidden state and writes output; input is the step's working vector and
    // leaves with contents of the kind's choosing. Once input, state and
    // output have held the step's lengths, the step allocates nothing. Throws
    // (or fails an assertion) when the lengths do not fit the model.
    virtual void run(std::vector<float>& input, std::vector<float>& state, std::vector<float>& output,
                     Workspace& workspace) const = 0;

protected:
    GruExecutableNetworkRuntime();

    // How the first block's output v and the update gate z renew the state h.
    enum class Blend {
        // h' = z * h + (1 - z) * v, and the later blocks continue from h'.
        KeepState,
        // h' = z * v + (1 - z) * h, and the later blocks continue from v.
        TakeCandidate,
    };

    // Appends one linear layer per (matrix, bias) pair. Fails an assertion
    // when the counts differ or a bias does not match its matrix.
    static void initOperators(const std::vector<Containers::Matrix>& weights,
                              const std::vector<std::vector<float>>& biases, Layers& layers);

    // The widest column count of matrices.
    static std::size_t widestOutput(const std::vector<Containers::Matrix>& matrices);

    // The residual blocks 0 .. count - 1 on v, in place: branches(i, v,
    // workspace) leaves block i's non-linear and linear outputs in
    // workspace.nonLinear and workspace.linear, and v becomes
    // relu(nonLinear) + linear. After block 0 the state is renewed from
    // workspace.update as blend says.
    template <class Branches>
    void runBlocks(std::size_t count, Blend blend, std::vector<float>& v, std::vector<float>& state,
                   Workspace& workspace, const Branches& branches) const {
        for (std::size_t i = 0; i < count; ++i) {
            branches(i, v, workspace);
            blas->affectV1ByReluAddV2(workspace.nonLinear, workspace.linear, v);
            if (i == 0) {
                renewState(blend, v, state, workspace);
            }
        }
    }

    std::size_t stateLength = 0;
    // The length of the widest vector a step holds, set by each kind.
    std::size_t workspaceWidth = 0;
    std::shared_ptr<BLAS::MurmoBlas> blas;

private:
    void renewState(Blend blend, std::vector<float>& v, std::vector<float>& state, Workspace& workspace) const;
};

}  // namespace MURMO::INFER::GRU
