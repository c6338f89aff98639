#pragma once

#include <memory>
#include <vector>

#include "inference-engine/Weight.h"
#include "inference-engine/gru/GruExecutableNetworkRuntime.h"
#include "inference-engine/gru/GruSepDenseWeightSet.h"
#include "mlops/MurmoMlLinearExtLayer.h"
#include "mlops/SigmoidExt.h"

namespace MURMO::INFER::GRU {

// Kind 8 ("0.0.7"): the layer-norm cell with every dense map factorised into
// two chained linear maps, all blocks residual, and a separate last layer.
// The weight must outlive the runtime (the weight cache keeps every parsed weight).
class GruSepDenseExecutableNetworkRuntime : public GruExecutableNetworkRuntime {
public:
    // Throws std::logic_error naming a missing key; fails an assertion for
    // too few blocks or unequal weight and bias counts; throws
    // ZvoModelLoadingException naming the first key whose shape does not fit the others.
    explicit GruSepDenseExecutableNetworkRuntime(const Weight& weight);

    // Fails an assertion when the input length does not fit the model.
    void run(std::vector<float>& input, std::vector<float>& state, std::vector<float>& output,
             Workspace& workspace) const override;

private:
    using Layer = std::shared_ptr<nn::MurmoMlLinearExtLayer>;

    // lin(lin(in; first); second), through scratch.
    static void factorised(nn::MlExtLayer& first, nn::MlExtLayer& second, const std::vector<float>& in,
                           std::vector<float>& scratch, std::vector<float>& out);

    GruSepDenseWeightSet weights;
    Layers linearLayers1;
    Layers nonLinearLayers1;
    Layer updateGate1;
    Layers linearLayers2;
    Layers nonLinearLayers2;
    Layer updateGate2;
    Layer resetGate1;
    Layer resetGate2;
    Layer lastLayer;
    std::shared_ptr<nn::SigmoidExt> sigmoidLayer;
};

}  // namespace MURMO::INFER::GRU
