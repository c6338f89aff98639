#pragma once

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "common/Any.h"

namespace MURMO::Containers {

// String-keyed map of typed, shared values, ordered by key bytes.
using ValueMap = std::map<std::string, std::shared_ptr<MapObject>>;

// Stores value (copied from an lvalue, moved from an rvalue) under key.
// Returns the stored value when the key was new; when the key is present, the
// old value stays unless overwrite is set, and the result is empty either way.
// Throws only what allocation throws.
template <typename V>
    requires MapValueType<std::remove_cvref_t<V>>
std::shared_ptr<std::remove_cvref_t<V>> addValue(ValueMap& map, const std::string& key, V&& value, bool overwrite) {
    using T = std::remove_cvref_t<V>;
    auto stored = std::make_shared<T>(std::forward<V>(value));
    auto holder = std::make_shared<Any<T>>(stored);
    const auto [position, inserted] = map.emplace(key, holder);
    if (inserted) {
        return stored;
    }
    if (overwrite) {
        position->second = std::move(holder);
    }
    return nullptr;
}

// The value under key, shared, or empty when the key is missing or holds another type.
template <MapValueType T>
std::shared_ptr<T> getValue(const ValueMap& map, const std::string& key) {
    const auto position = map.find(key);
    if (position == map.end()) {
        return nullptr;
    }
    const auto* holder = dynamic_cast<const Any<T>*>(position->second.get());
    return holder != nullptr ? holder->get() : nullptr;
}

}  // namespace MURMO::Containers
