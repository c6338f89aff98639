/*
 * Binds one stream's separable-dense runtime to the base's buffers; infer() hands the runtime to
 * the base's step.
 */
#include "inference-engine/gru/GruSepDenseExecutableNetwork.h"

#include "common/Assert.h"

namespace MURMO::INFER::GRU {

GruSepDenseExecutableNetwork::GruSepDenseExecutableNetwork(
    const std::shared_ptr<GruSepDenseExecutableNetworkRuntime>& runtimeNetworkPtr)
    : GruExecutableNetworkBase(runtimeNetworkPtr ? runtimeNetworkPtr->stateSize() : 0), runtime(runtimeNetworkPtr) {
    MURMO_ASSERT(runtime != nullptr,
                 "GruSepDenseExecutableNetwork::GruSepDenseExecutableNetwork: runtimeNetworkPtr is nullptr");
}

void GruSepDenseExecutableNetwork::infer() {
    runStep(*runtime);
}

}  // namespace MURMO::INFER::GRU
