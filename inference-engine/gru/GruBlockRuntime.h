#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "inference-engine/Weight.h"
#include "inference-engine/gru/GruExecutableNetworkRuntime.h"
#include "inference-engine/gru/GruLayerNormWeightSet.h"
#include "inference-engine/gru/GruWeightSet.h"
#include "mlops/MurmoMlLinearExtLayer.h"
#include "mlops/SigmoidExt.h"

namespace MURMO::INFER::GRU {

// What the layer-norm, modify and voice-activity runtimes share: the kind's
// weight set and the layers built from it, one linear layer per block matrix
// in each branch, the update gate and the sigmoid.
template <class WeightSet>
class GruBlockRuntime : public GruExecutableNetworkRuntime {
protected:
    using Reader = void (*)(const Weight&, WeightSet&);

    // Reads the weight set with read and builds the layers. Fails an assertion
    // "<className>::<className>: wrong weights' sizes." unless there are at
    // least as many linear block matrices as non-linear ones less one, and at
    // least one non-linear one; fails the initOperators assertions.
    GruBlockRuntime(const Weight& weight, Reader read, const std::string& className);

    // Block i's two branches, without normalisation.
    void plainBranches(std::size_t i, const std::vector<float>& v, Workspace& workspace) const;

    WeightSet weights;
    Layers linearLayers;
    Layers nonLinearLayers;
    std::shared_ptr<nn::MurmoMlLinearExtLayer> updateGate;
    std::shared_ptr<nn::SigmoidExt> sigmoidLayer;
};

extern template class GruBlockRuntime<GruLayerNormWeightSet>;
extern template class GruBlockRuntime<GruWeightSet>;

}  // namespace MURMO::INFER::GRU
