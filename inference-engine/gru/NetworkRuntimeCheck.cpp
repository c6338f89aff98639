/*
 * Turns a missing network runtime into an assertion failure whose message names the network as
 * both class and constructor.
 */
#include "inference-engine/gru/NetworkRuntimeCheck.h"

#include "common/Assert.h"

namespace MURMO::INFER::GRU {

void requireNetworkRuntime(bool present, const std::string& networkName) {
    if (!present) {
        COMMON::assertFailed(networkName + "::" + networkName + ": runtimeNetworkPtr is nullptr", __FILE_NAME__,
                             __LINE__, networkName.c_str());
    }
}

}  // namespace MURMO::INFER::GRU
