/*
 * Reference-counts the engine's process-wide initialization: the first acquire_global_sdk
 * initializes it, each guard holding a reference gives it back through release_global_sdk when
 * destroyed, and the last release destroys it. One mutex guards the count and the flags; an
 * exception during acquisition poisons the state, so every later acquisition throws.
 */
#include "plugin-murmo/GlobalSdk.h"

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "murmo-audio-sdk-sys/GlobalInit.h"
#include "plugin-murmo/Log.h"

namespace plugins_murmo {

namespace {

constexpr std::string_view kLogTarget = "plugins_murmo::filter";
constexpr MurmoLogLevel kEngineLogLevel = 5;

struct GlobalSdkState {
    std::mutex mutex;
    bool poisoned = false;
    std::uint64_t refcount = 0;
    bool initialized = false;
};

GlobalSdkState& global_sdk_state() {
    static GlobalSdkState state;
    return state;
}

}  // namespace

// Moving transfers the reference, so the moved-from guard releases nothing and the count drops
// only once.
GlobalSdkGuard::GlobalSdkGuard(GlobalSdkGuard&& other) noexcept
    : holds_reference_(std::exchange(other.holds_reference_, false)) {}

GlobalSdkGuard::~GlobalSdkGuard() {
    if (holds_reference_) {
        release_global_sdk();
    }
}

std::variant<GlobalSdkGuard, FilterError> acquire_global_sdk() {
    GlobalSdkState& state = global_sdk_state();
    const std::lock_guard lock(state.mutex);
    if (state.poisoned) {
        throw std::runtime_error("Murmo global state mutex poisoned");
    }
    try {
        if (!state.initialized) {
            if (const auto error = murmo_audio_sdk_sys::global_init(std::nullopt, nullptr, kEngineLogLevel)) {
                // A failed init leaves the count unchanged and makes no guard, so nothing will
                // release for this call.
                return FilterError::sdk(*error);
            }
            state.initialized = true;
            log(LogLevel::Debug, kLogTarget, "Murmo Audio SDK initialized");
        }
        ++state.refcount;
    } catch (...) {
        state.poisoned = true;
        throw;
    }
    return GlobalSdkGuard();
}

void release_global_sdk() noexcept {
    GlobalSdkState& state = global_sdk_state();
    const std::lock_guard lock(state.mutex);
    // A release with no counted reference does nothing, so the count cannot wrap below zero.
    if (state.refcount == 0) {
        return;
    }
    --state.refcount;
    if (state.refcount == 0 && state.initialized) {
        const auto error = murmo_audio_sdk_sys::global_destroy();
        // Cleared even when destroy fails, so the next acquisition initializes again.
        state.initialized = false;
        try {
            if (error) {
                log(LogLevel::Error, kLogTarget,
                    "murmo_global_destroy failed: " + std::string(murmo_audio_sdk_sys::sdk_error_text(*error)));
            } else {
                log(LogLevel::Debug, kLogTarget, "Murmo Audio SDK destroyed");
            }
        } catch (const std::bad_alloc&) {
            return;
        }
    }
}

}  // namespace plugins_murmo
