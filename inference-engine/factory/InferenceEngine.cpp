/*
 * Routes network requests by engine type. Native requests go to NativeExecutableNetworkFactory,
 * and graph-runtime requests go straight to createExecNetworkAndRuntime with no weight. Both paths
 * use one function-static NetworkCache, so runtimes for a given fileUid and device are looked up
 * in the same cache whichever engine type asks.
 */
#include "inference-engine/factory/InferenceEngine.h"

#include "common/ZvoException.h"
#include "inference-engine/NetworkCache.h"
#include "inference-engine/factory/ExecNetworkAndRuntimeCreator.h"
#include "inference-engine/factory/NativeExecutableNetworkFactory.h"
#include "inference-engine/onnx/OnnxExecutableNetwork.h"
#include "inference-engine/onnx/OnnxExecutableNetworkRuntime.h"

namespace MURMO::INFER {

InferenceEngine& InferenceEngine::getInstance() {
    // Function-local static, built on first use; the private constructor leaves this as the only
    // instance.
    static InferenceEngine instance;
    return instance;
}

std::shared_ptr<IExecutableNetwork> InferenceEngine::loadNetwork(
    const std::shared_ptr<ExecutableNetworkConfiguration>& config) {
    // Both null checks run before the cache exists or is touched.
    if (!config || !config->modelBytes) {
        throw COMMON::ZvoInvalidParameterException(
            "InferenceEngine::loadNetwork: Invalid ExecutableNetworkConfiguration");
    }
    // Shared by every engine type and kept for the life of the process.
    static NetworkCache cache;
    switch (config->engType) {
    case EngineType::NATIVE:
        return NativeExecutableNetworkFactory::create(*config, cache);
    case EngineType::ONNX:
        // No weight is parsed for this engine. buildRuntime builds this runtime from the
        // configuration, and it would assert on the null weight only for a runtime class that
        // takes a Weight.
        return createExecNetworkAndRuntime<OnnxExecutableNetworkRuntime, OnnxExecutableNetwork>(*config, nullptr,
                                                                                              cache);
    default:
        throw COMMON::ZvoInvalidParameterException("InferenceEngine::loadNetwork: Unsupported engine type");
    }
}

}  // namespace MURMO::INFER
