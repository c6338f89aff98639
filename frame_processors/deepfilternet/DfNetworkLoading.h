#pragma once

#include <memory>

#include "inference-engine/ExecutableNetworkConfiguration.h"
#include "inference-engine/IExecutableNetwork.h"

namespace MURMO::Audio::NoiseCancellation {

// The DeepFilterNet pipeline's network: a graph-runtime network of the
// configuration's model. Throws ZvoModelLoadingException for another engine
// type, the network's own exceptions otherwise.
std::shared_ptr<INFER::IExecutableNetwork> loadDfNetwork(
    const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& config);

}  // namespace MURMO::Audio::NoiseCancellation
