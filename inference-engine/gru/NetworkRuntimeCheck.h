#pragma once

#include <string>

namespace MURMO::INFER::GRU {

// Fails an assertion "<networkName>::<networkName>: runtimeNetworkPtr is
// nullptr", reported from the function networkName, unless present.
void requireNetworkRuntime(bool present, const std::string& networkName);

}  // namespace MURMO::INFER::GRU
