/*
 * Loads the parsed weight for a configuration through a process-wide WeightCache. A hit returns
 * the shared weight. A miss parses outside the cache lock and then publishes with getOrInsert, so
 * two threads loading one model may both parse, but both receive the first weight stored.
 */
#include "inference-engine/WeightLoader.h"

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "inference-engine/WeightCache.h"

namespace MURMO::INFER {

std::shared_ptr<Weight> loadWeight(const ExecutableNetworkConfiguration& config) {
    // Checked before touching the cache, so a null payload never creates a cache entry.
    if (!config.modelBytes) {
        throw COMMON::ZvoModelLoadingException("loadWeight(): Model blob is empty.");
    }
    // Function-local static: built on the first call and kept until the process exits.
    static WeightCache cache;
    const NetworkCacheKey key(config);
    if (auto cached = cache.find(key)) {
        return cached;
    }
    std::shared_ptr<Weight> parsed = Weight::create(*config.modelBytes);
    if (!parsed) {
        throw COMMON::ZvoModelLoadingException("loadWeight(): Failed to load the weight.");
    }
    // The result may be another thread's weight, in which case this thread's parse is discarded.
    auto weight = cache.getOrInsert(key, parsed);
    if (!weight) {
        COMMON::assertFailed("loadWeight(): weightPtr is nullptr.", "murmo_native_executable_network_factory", 57,
                             "loadWeight");
    }
    return weight;
}

}  // namespace MURMO::INFER
