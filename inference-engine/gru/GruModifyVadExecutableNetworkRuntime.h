#pragma once

#include <cstddef>
#include <vector>

#include "inference-engine/Weight.h"
#include "inference-engine/gru/GruBlockRuntime.h"
#include "inference-engine/gru/GruWeightSet.h"

namespace MURMO::INFER::GRU {

// Kind 7 ("VAD_0.0.1"): the modify cell turned into a voice-activity scorer
// over 244 features, whose raw score comes from the last linear matrix. The
// weight must outlive the runtime (the weight cache keeps every parsed weight).
class GruModifyVadExecutableNetworkRuntime : public GruBlockRuntime<GruWeightSet> {
public:
    // Features per frame, fixed by the network.
    static constexpr std::size_t kInputLength = 244;

    // Fails an assertion for too few block matrices or unequal weight and bias
    // counts; throws ZvoModelLoadingException naming the first key whose shape
    // does not fit the others.
    explicit GruModifyVadExecutableNetworkRuntime(const Weight& weight);

    // Leaves the one score in input and does not touch output. Fails an
    // assertion when the input length does not fit the model.
    void run(std::vector<float>& input, std::vector<float>& state, std::vector<float>& output,
             Workspace& workspace) const override;
};

}  // namespace MURMO::INFER::GRU
