/*
 * Starts and stops the engine once per process, guarded by a file-level flag. The flag is set only
 * after every start step has succeeded, and cleared only once stop has returned.
 */
#include "sdk/GlobalInit.h"

#include <stdexcept>

namespace Murmo::AudioSdk {

namespace {

// Start and stop come from one thread at a time (the callers' contract).
bool initialized = false;

}  // namespace

void globalInitImpl(const std::wstring& workingPath, const std::shared_ptr<IZvoAdapter>& adapter,
                    const std::shared_ptr<ILogger>& logger, const LogCallback& callback, LogLevel level) {
    // Checked before the arguments, so a second start with a null adapter still reports Already
    // initialized.
    if (initialized) {
        throw std::logic_error("globalInitImpl: Already initialized");
    }
    if (!adapter) {
        throw std::invalid_argument("globalInitImpl: ZVO adapter is not provided");
    }
    if (!logger) {
        throw std::invalid_argument("globalInit: Logger is not provided");
    }
    // The lambda copies the callback, so the logger keeps a callable after the caller's object is
    // gone; an empty callback drops messages.
    logger->setCallback([callback](const std::string& message, LogLevel messageLevel) {
        if (callback) {
            callback(message, messageLevel);
        }
    });
    logger->setLevel(level);
    adapter->globalInit(workingPath);
    initialized = true;
}

void globalDestroyImpl(const std::shared_ptr<IZvoAdapter>& adapter) {
    if (!initialized) {
        throw std::logic_error("globalDestroyImpl: Not initialized");
    }
    // A null adapter still clears the flag, so stop succeeds without touching the engine.
    if (adapter) {
        adapter->globalDestroy();
    }
    initialized = false;
}

}  // namespace Murmo::AudioSdk
