/*
 * Keeps start and stop hook lists behind one mutex. Running a list copies it under the lock and
 * calls the copy unlocked, so a hook may register hooks without deadlock.
 */
#include "sdk/ModuleHooks.h"

#include <utility>

namespace MURMO {

void ModuleHooks::addStartHook(Hook hook) {
    std::lock_guard<std::mutex> lock(mutex);
    startHooks.push_back(std::move(hook));
}

void ModuleHooks::addStopHook(Hook hook) {
    std::lock_guard<std::mutex> lock(mutex);
    stopHooks.push_back(std::move(hook));
}

std::vector<ModuleHooks::Hook> ModuleHooks::snapshot(const std::vector<Hook>& hooks) {
    std::lock_guard<std::mutex> lock(mutex);
    return hooks;
}

void ModuleHooks::runStartHooks(SDK& sdk) {
    // A hook added while this loop runs is called on the next run.
    for (const Hook& hook : snapshot(startHooks)) {
        hook(sdk);
    }
}

void ModuleHooks::runStopHooks(SDK& sdk) {
    for (const Hook& hook : snapshot(stopHooks)) {
        hook(sdk);
    }
}

ModuleHooks& getModuleHooks() {
    static ModuleHooks hooks;
    return hooks;
}

}  // namespace MURMO
