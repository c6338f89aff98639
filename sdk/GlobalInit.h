#pragma once

#include "common/Logger.h"
#include "sdk/ZvoAdapter.h"

#include <memory>
#include <string>

namespace Murmo::AudioSdk {

// Engine start for the C interface: points the logger at the callback with
// the minimum level, then starts the engine through the adapter. Throws
// std::logic_error "globalInitImpl: Already initialized",
// std::invalid_argument "globalInitImpl: ZVO adapter is not provided" or
// "globalInit: Logger is not provided", and what the adapter throws; after a
// failure the engine stays stopped and can be started again.
void globalInitImpl(const std::wstring& workingPath, const std::shared_ptr<IZvoAdapter>& adapter,
                    const std::shared_ptr<ILogger>& logger, const LogCallback& callback, LogLevel level);

// Engine stop. Throws std::logic_error "globalDestroyImpl: Not initialized"
// and what the adapter throws.
void globalDestroyImpl(const std::shared_ptr<IZvoAdapter>& adapter);

}  // namespace Murmo::AudioSdk
