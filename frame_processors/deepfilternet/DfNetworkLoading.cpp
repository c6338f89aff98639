/*
 * Builds the DeepFilterNet network by wrapping the configuration in an ONNX runtime and an
 * executable network over that runtime.
 */
#include "frame_processors/deepfilternet/DfNetworkLoading.h"

#include "common/ZvoException.h"
#include "inference-engine/OnnxExecutableNetwork.h"
#include "inference-engine/OnnxExecutableNetworkRuntime.h"

namespace MURMO::Audio::NoiseCancellation {

std::shared_ptr<INFER::IExecutableNetwork> loadDfNetwork(
    const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& config) {
    // The engine type is checked first, so no runtime is built for a configuration meant for
    // another engine.
    if (config->engType != INFER::EngineType::ONNX) {
        throw COMMON::ZvoModelLoadingException("The DeepFilterNet network must run on the graph runtime");
    }
    auto runtime = std::make_shared<INFER::OnnxExecutableNetworkRuntime>(*config);
    return std::make_shared<INFER::OnnxExecutableNetwork>(runtime);
}

}  // namespace MURMO::Audio::NoiseCancellation
