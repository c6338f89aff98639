#pragma once

#include <memory>
#include <mutex>
#include <type_traits>

#include "common/Assert.h"
#include "inference-engine/ExecutableNetworkConfiguration.h"
#include "inference-engine/IExecutableNetwork.h"
#include "inference-engine/NetworkCache.h"
#include "inference-engine/Weight.h"

namespace MURMO::INFER {

// The creation lock of one (runtime, network) pair; pairs never share one.
template <class Runtime, class Network>
std::mutex& creationLock() {
    static std::mutex lock;
    return lock;
}

// A new runtime: native runtimes are built from the parsed weight, the graph
// runtime from the configuration.
template <class Runtime>
std::shared_ptr<Runtime> buildRuntime(const ExecutableNetworkConfiguration& config, const Weight* weight) {
    if constexpr (std::is_constructible_v<Runtime, const Weight&>) {
        MURMO_ASSERT(weight != nullptr, "buildRuntime: weight is nullptr.");
        return std::make_shared<Runtime>(*weight);
    } else {
        return std::make_shared<Runtime>(config);
    }
}

// A new network over the runtime cached for config's (fileUid, device): the
// live runtime when there is one, else a runtime built now (outside every
// lock) and published in the cache, replacing an expired entry. When two
// threads build at once, the first to publish wins and both networks use its
// runtime. A runtime of another class under the same key reaches the network
// constructor as an empty pointer, which it refuses.
// Throws what the runtime and network constructors throw; nothing is cached
// when the runtime constructor fails.
template <class Runtime, class Network>
std::shared_ptr<IExecutableNetwork> createExecNetworkAndRuntime(const ExecutableNetworkConfiguration& config,
                                                                const Weight* weight, NetworkCache& cache) {
    const NetworkCacheKey key(config);
    if (const auto found = cache.find(key)) {
        if (const auto live = found->lock()) {
            return std::make_shared<Network>(std::dynamic_pointer_cast<Runtime>(live));
        }
    }

    const std::shared_ptr<IExecutableNetworkRuntime> built = buildRuntime<Runtime>(config, weight);
    std::shared_ptr<IExecutableNetworkRuntime> runtime;
    {
        const std::lock_guard guard(creationLock<Runtime, Network>());
        runtime = cache.getOrInsert(key, built).lock();
        if (!runtime) {
            cache.erase(key);
            runtime = cache.getOrInsert(key, built).lock();
        }
    }
    MURMO_ASSERT(runtime != nullptr, "weakPtr is expired.");
    return std::make_shared<Network>(std::dynamic_pointer_cast<Runtime>(runtime));
}

}  // namespace MURMO::INFER
