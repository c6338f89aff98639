#pragma once

#include "sdk/Nc.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Murmo::AudioSdk {

// The open sessions of the C interface, by handle. The mutex is held only
// for one lookup, insert or erase.
struct SessionRegistry {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, std::shared_ptr<Nc<short>>> int16Sessions;
    std::unordered_map<std::uint64_t, std::shared_ptr<Nc<float>>> floatSessions;
};

SessionRegistry& getSessionRegistry();

// Empty when the handle is not in that map.
std::shared_ptr<Nc<short>> sessionRegistryFindInt16(std::uint64_t handle);
std::shared_ptr<Nc<float>> sessionRegistryFindFloat(std::uint64_t handle);

// Returns the handle (the session's address), replacing an entry with that key.
std::uint64_t sessionRegistryInsert(std::shared_ptr<Nc<short>> session);
std::uint64_t sessionRegistryInsert(std::shared_ptr<Nc<float>> session);

// Removes the handle from both maps.
void sessionRegistryErase(std::uint64_t handle);

}  // namespace Murmo::AudioSdk
