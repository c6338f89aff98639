#pragma once

#include <variant>

#include "plugin-murmo/FilterError.h"

namespace plugins_murmo {

// One unit of the process-wide engine reference count; giving it back (on
// destruction) stops the engine when it was the last one.
class GlobalSdkGuard {
public:
    GlobalSdkGuard(GlobalSdkGuard&& other) noexcept;
    GlobalSdkGuard& operator=(GlobalSdkGuard&&) = delete;
    GlobalSdkGuard(const GlobalSdkGuard&) = delete;
    GlobalSdkGuard& operator=(const GlobalSdkGuard&) = delete;
    ~GlobalSdkGuard();

private:
    friend std::variant<GlobalSdkGuard, FilterError> acquire_global_sdk();
    GlobalSdkGuard() = default;

    bool holds_reference_ = true;
};

// Takes an engine reference, starting the engine on first use. A failed
// start is returned as an Sdk error and no reference is held. Throws
// std::runtime_error ("Murmo global state mutex poisoned") when an earlier
// holder of the state's lock failed while holding it.
std::variant<GlobalSdkGuard, FilterError> acquire_global_sdk();

// Gives one reference back; stops the engine when the count reaches 0.
// Never throws.
void release_global_sdk() noexcept;

}  // namespace plugins_murmo
