#pragma once

#include <functional>
#include <memory>

#include "inference-engine/ExecutableNetworkConfiguration.h"
#include "inference-engine/IExecutableNetwork.h"

namespace MURMO::Audio::NoiseCancellation {

// Makes the network a configuration names; the classic pipeline loads its
// cleaning network and its detectors' networks through one.
using NetworkLoader = std::function<std::shared_ptr<INFER::IExecutableNetwork>(
    const std::shared_ptr<INFER::ExecutableNetworkConfiguration>&)>;

}  // namespace MURMO::Audio::NoiseCancellation
