/*
 * Binds one stream's modify network to a shared runtime and runs one step on each infer call.
 */
#include "inference-engine/gru/GruModifyExecutableNetwork.h"

#include "common/Assert.h"

namespace MURMO::INFER::GRU {

GruModifyExecutableNetwork::GruModifyExecutableNetwork(
    const std::shared_ptr<GruModifyExecutableNetworkRuntime>& runtimeNetworkPtr)
    : GruExecutableNetworkBase(runtimeNetworkPtr ? runtimeNetworkPtr->stateSize() : 0), runtime(runtimeNetworkPtr) {
    MURMO_ASSERT(runtime != nullptr,
                 "GruModifyExecutableNetwork::GruModifyExecutableNetwork: runtimeNetworkPtr is nullptr");
}

void GruModifyExecutableNetwork::infer() {
    runStep(*runtime);
}

}  // namespace MURMO::INFER::GRU
