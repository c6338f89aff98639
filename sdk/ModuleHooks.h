#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace MURMO {

class SDK;

// Work that other modules attach to engine start and stop, run in order of
// registration with the engine object.
class ModuleHooks {
public:
    using Hook = std::function<void(SDK&)>;

    void addStartHook(Hook hook);
    void addStopHook(Hook hook);
    void runStartHooks(SDK& sdk);
    void runStopHooks(SDK& sdk);

private:
    std::vector<Hook> snapshot(const std::vector<Hook>& hooks);

    std::mutex mutex;
    std::vector<Hook> startHooks;
    std::vector<Hook> stopHooks;
};

ModuleHooks& getModuleHooks();

}  // namespace MURMO
