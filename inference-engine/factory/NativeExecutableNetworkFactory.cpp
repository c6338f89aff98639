/*
 * Turns a configuration into a network: loads its weight, maps the weight's version to a kind code
 * and hands weight, kind and network cache to the GRU factory, which builds that kind.
 */
#include "inference-engine/factory/NativeExecutableNetworkFactory.h"

#include "common/ZvoException.h"
#include "inference-engine/WeightLoader.h"
#include "inference-engine/factory/GruExecutableNetworkFactory.h"

namespace MURMO::INFER {

std::shared_ptr<IExecutableNetwork> NativeExecutableNetworkFactory::create(const ExecutableNetworkConfiguration& config,
                                                                           NetworkCache& cache) {
    const std::shared_ptr<Weight> weight = loadWeight(config);
    const int32_t kind = weightVersionCode(getWeightVersion(*weight));
    // Code 0 means the version has no kind; any other code is passed on unchanged.
    if (kind == 0) {
        throw COMMON::ZvoInvalidParameterException("NativeExecutableNetworkFactory::create: Unsupported model version");
    }
    return GruExecutableNetworkFactory::create(config, *weight, kind, cache);
}

}  // namespace MURMO::INFER
