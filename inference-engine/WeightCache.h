#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "inference-engine/NetworkCacheKey.h"
#include "inference-engine/Weight.h"

namespace MURMO::INFER {

// Parsed weights by (fileUid, device), held until the cache is destroyed.
// Each operation runs under the cache's own mutex.
class WeightCache {
public:
    // The stored weight, or null when the key is absent.
    std::shared_ptr<Weight> find(const NetworkCacheKey& key);

    // The stored weight when the key is present; otherwise stores candidate
    // and returns it.
    std::shared_ptr<Weight> getOrInsert(const NetworkCacheKey& key, const std::shared_ptr<Weight>& candidate);

private:
    std::mutex mutex;
    std::unordered_map<NetworkCacheKey, std::shared_ptr<Weight>, NetworkCacheKeyHash> weights;
};

}  // namespace MURMO::INFER
