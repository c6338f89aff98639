#pragma once

#include <vector>

#include "inference-engine/Weight.h"
#include "inference-engine/gru/GruBlockRuntime.h"
#include "inference-engine/gru/GruLayerNormWeightSet.h"

namespace MURMO::INFER::GRU {

// Kind 6 ("0.0.5"): a GRU cell without reset gate or norms whose update gate
// weighs the candidate. The weight must outlive the runtime (the weight cache
// keeps every parsed weight).
class GruModifyExecutableNetworkRuntime : public GruBlockRuntime<GruLayerNormWeightSet> {
public:
    // Fails an assertion for too few block matrices or unequal weight and bias
    // counts; throws ZvoModelLoadingException naming the first key whose shape
    // does not fit the others.
    explicit GruModifyExecutableNetworkRuntime(const Weight& weight);

    // Fails an assertion when the input length does not fit the model.
    void run(std::vector<float>& input, std::vector<float>& state, std::vector<float>& output,
             Workspace& workspace) const override;
};

}  // namespace MURMO::INFER::GRU
