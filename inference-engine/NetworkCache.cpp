/*
 * Implements the weak-pointer network cache, taking the cache mutex in each call.
 */
#include "inference-engine/NetworkCache.h"

namespace MURMO::INFER {

std::optional<NetworkCache::Entry> NetworkCache::find(const NetworkCacheKey& key) {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = entries.find(key);
    if (found == entries.end()) {
        return std::nullopt;
    }
    return found->second;
}

NetworkCache::Entry NetworkCache::getOrInsert(const NetworkCacheKey& key, const Entry& candidate) {
    const std::lock_guard<std::mutex> lock(mutex);
    // try_emplace never overwrites, so an expired entry is returned as is. Replacing one needs
    // erase first.
    return entries.try_emplace(key, candidate).first->second;
}

void NetworkCache::erase(const NetworkCacheKey& key) {
    const std::lock_guard<std::mutex> lock(mutex);
    entries.erase(key);
}

}  // namespace MURMO::INFER
