/*
 * Holds the constructor and step helper shared by the block-based runtimes, compiled only for the
 * layer-norm and plain weight sets. The constructor reads the weight set through the kind's
 * reader, checks the block counts, then builds each branch's layers, the update gate and the
 * sigmoid.
 */
#include "inference-engine/gru/GruBlockRuntime.h"

#include "common/Assert.h"

namespace MURMO::INFER::GRU {

template <class WeightSet>
GruBlockRuntime<WeightSet>::GruBlockRuntime(const Weight& weight, Reader read, const std::string& className) {
    read(weight, weights);
    const std::size_t linearCount = weights.weightLinear->size();
    const std::size_t nonLinearCount = weights.weightNonLinear->size();
    // With no non-linear matrices, nonLinearCount - 1 wraps to the largest size_t, so this check
    // fails as well; e.g. 3 linear and 4 non-linear pass, 2 and 4 do not.
    if (linearCount < nonLinearCount - 1) {
        COMMON::assertFailed(className + "::" + className + ": wrong weights' sizes.", __FILE_NAME__, __LINE__,
                             className.c_str());
    }
    initOperators(*weights.weightLinear, *weights.biasLinear, linearLayers);
    initOperators(*weights.weightNonLinear, *weights.biasNonLinear, nonLinearLayers);
    updateGate = std::make_shared<nn::MurmoMlLinearExtLayer>(*weights.weightGru, *weights.biasGru);
    sigmoidLayer = std::make_shared<nn::SigmoidExt>();
}

template <class WeightSet>
void GruBlockRuntime<WeightSet>::plainBranches(std::size_t i, const std::vector<float>& v,
                                               Workspace& workspace) const {
    nonLinearLayers[i]->forward(v, workspace.nonLinear);
    linearLayers[i]->forward(v, workspace.linear);
}

template class GruBlockRuntime<GruLayerNormWeightSet>;
template class GruBlockRuntime<GruWeightSet>;

}  // namespace MURMO::INFER::GRU
