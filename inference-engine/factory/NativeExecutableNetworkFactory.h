#pragma once

#include <memory>

#include "inference-engine/ExecutableNetworkConfiguration.h"
#include "inference-engine/IExecutableNetwork.h"
#include "inference-engine/NetworkCache.h"

namespace MURMO::INFER {

class NativeExecutableNetworkFactory {
public:
    // Loads config's weight file (through the weight cache) and makes the
    // network its version names. Throws ZvoInvalidParameterException for an
    // unsupported version, and what the weight load and the GRU factory throw.
    static std::shared_ptr<IExecutableNetwork> create(const ExecutableNetworkConfiguration& config,
                                                      NetworkCache& cache);
};

}  // namespace MURMO::INFER
