#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "inference-engine/IExecutableNetworkRuntime.h"
#include "inference-engine/NetworkCacheKey.h"

namespace MURMO::INFER {

// Remembers the runtime built for each (fileUid, device) without keeping it
// alive: an entry expires with the last network of its runtime and stays
// until replaced. Each operation runs under the cache's own mutex.
class NetworkCache {
public:
    using Entry = std::weak_ptr<IExecutableNetworkRuntime>;

    // The stored entry, or nothing when the key is absent.
    std::optional<Entry> find(const NetworkCacheKey& key);

    // The stored entry when the key is present, even if it has expired;
    // otherwise stores candidate and returns it.
    Entry getOrInsert(const NetworkCacheKey& key, const Entry& candidate);

    // Removes the key's entry when present.
    void erase(const NetworkCacheKey& key);

private:
    std::mutex mutex;
    std::unordered_map<NetworkCacheKey, Entry, NetworkCacheKeyHash> entries;
};

}  // namespace MURMO::INFER
