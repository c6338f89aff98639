#pragma once

#include <memory>

#include "inference-engine/ExecutableNetworkConfiguration.h"
#include "inference-engine/Weight.h"

namespace MURMO::INFER {

// The parsed weight of config.modelBytes, parsed once per (fileUid, device)
// for the life of the process and shared by every caller. Throws
// ZvoModelLoadingException "loadWeight(): Model blob is empty." when
// modelBytes is null and "loadWeight(): Failed to load the weight." when the
// parse fails, and passes the parser's exceptions through (see
// Weight::create); nothing is cached for a failed load.
std::shared_ptr<Weight> loadWeight(const ExecutableNetworkConfiguration& config);

}  // namespace MURMO::INFER
