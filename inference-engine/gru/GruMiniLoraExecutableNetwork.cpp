/*
 * Binds one stream's network to a shared MiniLora runtime. The constructor checks the runtime,
 * sizes the base's tensors from the runtime's lengths and makes this stream's own workspace. Each
 * step then runs the input through that workspace.
 */
#include "inference-engine/gru/GruMiniLoraExecutableNetwork.h"

#include "common/Assert.h"

namespace MURMO::INFER::GRU {

GruMiniLoraExecutableNetwork::GruMiniLoraExecutableNetwork(
    const std::shared_ptr<MINI::GruMiniLoraExecutableNetworkRuntime>& runtimeNetworkPtr)
    : GruMiniNetworkBase("GruMiniLoraExecutableNetwork"), runtime(runtimeNetworkPtr) {
    // The assertion comes before the two calls below, so a null runtime is reported before either
    // call dereferences it.
    MURMO_ASSERT(runtime != nullptr,
                 "GruMiniLoraExecutableNetwork::GruMiniLoraExecutableNetwork: runtimeNetworkPtr is nullptr");
    bindTensors(runtime->inputSize(), runtime->stateSize(), runtime->outputSize());
    workspace = runtime->makeWorkspace();
}

const BLAS::Tensor& GruMiniLoraExecutableNetwork::step(BLAS::Tensor& input) {
    // The state part of input is updated in place, and the returned reference lives in this
    // network's workspace until the next step overwrites it.
    return runtime->run(input, workspace);
}

}  // namespace MURMO::INFER::GRU
