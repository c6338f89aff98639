/*
 * One stream's layer-norm network: the base holds buffers sized from the shared runtime's state
 * length, and infer() runs one step of that runtime on them.
 */
#include "inference-engine/gru/GruLayerNormExecutableNetwork.h"

#include "common/Assert.h"

namespace MURMO::INFER::GRU {

GruLayerNormExecutableNetwork::GruLayerNormExecutableNetwork(
    const std::shared_ptr<GruLayerNormExecutableNetworkRuntime>& runtimeNetworkPtr)
    : GruExecutableNetworkBase(runtimeNetworkPtr ? runtimeNetworkPtr->stateSize() : 0), runtime(runtimeNetworkPtr) {
    MURMO_ASSERT(runtime != nullptr,
                 "GruLayerNormExecutableNetwork::GruLayerNormExecutableNetwork: runtimeNetworkPtr is nullptr");
}

void GruLayerNormExecutableNetwork::infer() {
    runStep(*runtime);
}

}  // namespace MURMO::INFER::GRU
