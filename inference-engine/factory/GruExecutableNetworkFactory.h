#pragma once

#include <cstdint>
#include <memory>

#include "inference-engine/ExecutableNetworkConfiguration.h"
#include "inference-engine/IExecutableNetwork.h"
#include "inference-engine/NetworkCache.h"
#include "inference-engine/Weight.h"

namespace MURMO::INFER {

class GruExecutableNetworkFactory {
public:
    // A network of the GRU kind code (1, 3, 4, 6, 7 or 8) over the runtime
    // shared by all networks of config's model. Throws
    // ZvoInvalidParameterException for any other code, and what the kind's
    // runtime and network constructors throw.
    static std::shared_ptr<IExecutableNetwork> create(const ExecutableNetworkConfiguration& config,
                                                      const Weight& weight, int32_t kind, NetworkCache& cache);
};

}  // namespace MURMO::INFER
