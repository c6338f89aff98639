/*
 * Keeps the C interface's sessions in two maps keyed by each session's address, one map per sample
 * type. All of them are guarded by one mutex in a function-local static registry.
 */
#include "sdk/SessionRegistry.h"

namespace Murmo::AudioSdk {

namespace {

template <typename Map>
typename Map::mapped_type find(Map& map, std::uint64_t handle) {
    SessionRegistry& registry = getSessionRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = map.find(handle);
    // Returns a copy of the shared pointer, so the session stays alive for the caller even if
    // another thread erases it after the lock is released.
    return found == map.end() ? typename Map::mapped_type{} : found->second;
}

template <typename Map>
std::uint64_t insert(Map& map, typename Map::mapped_type session) {
    const auto handle = reinterpret_cast<std::uint64_t>(session.get());
    SessionRegistry& registry = getSessionRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // A key already present is overwritten, not rejected.
    map.insert_or_assign(handle, std::move(session));
    return handle;
}

}  // namespace

SessionRegistry& getSessionRegistry() {
    static SessionRegistry registry;
    return registry;
}

std::shared_ptr<Nc<short>> sessionRegistryFindInt16(std::uint64_t handle) {
    return find(getSessionRegistry().int16Sessions, handle);
}

std::shared_ptr<Nc<float>> sessionRegistryFindFloat(std::uint64_t handle) {
    return find(getSessionRegistry().floatSessions, handle);
}

std::uint64_t sessionRegistryInsert(std::shared_ptr<Nc<short>> session) {
    return insert(getSessionRegistry().int16Sessions, std::move(session));
}

std::uint64_t sessionRegistryInsert(std::shared_ptr<Nc<float>> session) {
    return insert(getSessionRegistry().floatSessions, std::move(session));
}

void sessionRegistryErase(std::uint64_t handle) {
    SessionRegistry& registry = getSessionRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Erasing from both maps needs no sample type; a handle absent from a map is a no-op there.
    registry.int16Sessions.erase(handle);
    registry.floatSessions.erase(handle);
}

}  // namespace Murmo::AudioSdk
