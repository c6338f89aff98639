/*
 * Thread-safe map of parsed weights by NetworkCacheKey. Both operations lock the same mutex, and
 * getOrInsert keeps the first weight stored for a key.
 */
#include "inference-engine/WeightCache.h"

namespace MURMO::INFER {

std::shared_ptr<Weight> WeightCache::find(const NetworkCacheKey& key) {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = weights.find(key);
    return found == weights.end() ? nullptr : found->second;
}

std::shared_ptr<Weight> WeightCache::getOrInsert(const NetworkCacheKey& key, const std::shared_ptr<Weight>& candidate) {
    const std::lock_guard<std::mutex> lock(mutex);
    // try_emplace leaves an existing entry untouched and returns it, so a candidate that loses a
    // race is simply not stored.
    return weights.try_emplace(key, candidate).first->second;
}

}  // namespace MURMO::INFER
