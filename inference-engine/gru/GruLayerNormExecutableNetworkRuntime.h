#pragma once

#include <memory>
#include <vector>

#include "inference-engine/Weight.h"
#include "inference-engine/gru/GruBlockRuntime.h"
#include "inference-engine/gru/GruLayerNormWeightSet.h"
#include "mlops/MurmoMlLinearExtLayer.h"

namespace MURMO::INFER::GRU {

// Kind 1 ("0.0.6", "VAD_0.0.2"): a GRU cell with a reset gate whose candidate
// comes from residual blocks with layer-normed branches. The weight must
// outlive the runtime (the weight cache keeps every parsed weight).
class GruLayerNormExecutableNetworkRuntime : public GruBlockRuntime<GruLayerNormWeightSet> {
public:
    // Fails an assertion for too few block matrices or unequal weight and bias
    // counts; throws ZvoModelLoadingException naming the first key whose shape
    // does not fit the others.
    explicit GruLayerNormExecutableNetworkRuntime(const Weight& weight);

    // Fails an assertion when the input length does not fit the model.
    void run(std::vector<float>& input, std::vector<float>& state, std::vector<float>& output,
             Workspace& workspace) const override;

private:
    std::shared_ptr<nn::MurmoMlLinearExtLayer> resetGate;
};

}  // namespace MURMO::INFER::GRU
