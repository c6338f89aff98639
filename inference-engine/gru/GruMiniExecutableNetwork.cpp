/*
 * One stream's Mini network: the constructor sizes the base's tensor records from the runtime's
 * input, state and output lengths and makes the stream's workspace; step forwards each frame's
 * input to the shared runtime.
 */
#include "inference-engine/gru/GruMiniExecutableNetwork.h"

#include "common/Assert.h"

namespace MURMO::INFER::GRU {

GruMiniExecutableNetwork::GruMiniExecutableNetwork(
    const std::shared_ptr<MINI::GruMiniExecutableNetworkRuntime>& runtimeNetworkPtr)
    : GruMiniNetworkBase("GruMiniExecutableNetwork"), runtime(runtimeNetworkPtr) {
    MURMO_ASSERT(runtime != nullptr,
                 "GruMiniExecutableNetwork::GruMiniExecutableNetwork: runtimeNetworkPtr is nullptr");
    bindTensors(runtime->inputSize(), runtime->stateSize(), runtime->outputSize());
    workspace = runtime->makeWorkspace();
}

const BLAS::Tensor& GruMiniExecutableNetwork::step(BLAS::Tensor& input) {
    return runtime->run(input, workspace);
}

}  // namespace MURMO::INFER::GRU
