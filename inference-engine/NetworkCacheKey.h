#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "inference-engine/ExecutableNetworkConfiguration.h"

namespace MURMO::INFER {

// Identifies one model payload on one device; indexes the network cache and
// the weight cache.
struct NetworkCacheKey {
    NetworkCacheKey(std::string fileUid, int32_t device) : fileUid(std::move(fileUid)), device(device) {}
    explicit NetworkCacheKey(const ExecutableNetworkConfiguration& config)
        : NetworkCacheKey(config.fileUid, static_cast<int32_t>(config.device)) {}

    bool operator==(const NetworkCacheKey&) const = default;

    std::string fileUid;
    int32_t device;
};

// 64-bit FNV-1a over the bytes of fileUid, then XOR the device widened to 64 bits.
uint64_t hashNetworkCacheKey(const NetworkCacheKey& key);

struct NetworkCacheKeyHash {
    size_t operator()(const NetworkCacheKey& key) const noexcept { return hashNetworkCacheKey(key); }
};

}  // namespace MURMO::INFER
