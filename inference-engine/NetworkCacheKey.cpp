/*
 * Hashes a NetworkCacheKey for the network cache's unordered map.
 */
#include "inference-engine/NetworkCacheKey.h"

namespace MURMO::INFER {

uint64_t hashNetworkCacheKey(const NetworkCacheKey& key) {
    constexpr uint64_t offsetBasis = 0xcbf29ce484222325ull;
    constexpr uint64_t prime = 0x100000001b3ull;
    uint64_t hash = offsetBasis;
    for (const char byte : key.fileUid) {
        // The byte is cast to unsigned so negative chars are not sign-extended into the hash.
        hash ^= static_cast<uint8_t>(byte);
        hash *= prime;
    }
    return hash ^ static_cast<uint64_t>(static_cast<int64_t>(key.device));
}

}  // namespace MURMO::INFER
