#pragma once

#include "inference-engine/IExecutableNetwork.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// The classic pipeline's cleaning network, its tensors checked once: the
// stacked features go in, one gain per band comes out. The network keeps its
// own recurrent state between runs.
class CleaningNetwork {
public:
    // Asserts "Invalid input sizes." unless the network has one input and one
    // output or two of each, "Invalid input name." / "Invalid output name."
    // unless the first ones are "Input" and "Output". An input with an open
    // dimension is reshaped to {1, featureCount}. Throws
    // ZvoRuntimeErrorException "FP16 models are not supported on this
    // platform." for half-precision tensors and "Noise cancelling networks only
    // support float32 and float16 precisions." for other non-float ones, and
    // ZvoInvalidConfigurationException when the input does not hold
    // featureCount values or the output gainCount.
    CleaningNetwork(std::shared_ptr<INFER::IExecutableNetwork> network, std::size_t featureCount,
                    std::size_t gainCount);

    // gains = the network's output for features (featureCount values). Throws
    // what the network's run throws, and ZvoFrameProcessingException when an
    // output whose shape was open does not come out with gainCount values.
    void run(const std::vector<float>& features, std::vector<float>& gains);

private:
    std::shared_ptr<INFER::IExecutableNetwork> network;
    std::size_t featureCount;
    std::size_t gainCount;
    bool outputShapeOpen = false;
};

}  // namespace MURMO::Audio::NoiseCancellation
