#pragma once

#include <memory>

#include "inference-engine/ExecutableNetworkConfiguration.h"
#include "inference-engine/IExecutableNetwork.h"

namespace MURMO::INFER {

// The single entry through which the pipelines obtain networks. Networks of
// one model (fileUid and device) share one runtime while any of them lives.
class InferenceEngine {
public:
    static InferenceEngine& getInstance();

    // A new network for config: a native GRU network (engine type NATIVE) or a
    // graph-runtime network (ONNX). Throws ZvoInvalidParameterException for a
    // null config or model payload and for any other engine type; otherwise
    // what the factories, the weight load and the network constructors throw.
    std::shared_ptr<IExecutableNetwork> loadNetwork(const std::shared_ptr<ExecutableNetworkConfiguration>& config);

private:
    InferenceEngine() = default;
};

}  // namespace MURMO::INFER
