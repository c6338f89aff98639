#pragma once

#include <stdexcept>
#include <string>

#include "common/ValueMap.h"

namespace MURMO::INFER::GRU {

// Address of the value stored under key in a weight's value map; nothing is
// copied and the address stays valid while the map lives.
// Throws std::logic_error naming the key when it is missing or holds another type.
template <Containers::MapValueType T>
const T* getWeightValue(const Containers::ValueMap& map, const std::string& key) {
    const auto value = Containers::getValue<T>(map, key);
    if (!value) {
        throw std::logic_error("ERROR DATA With Key: " + key + "doesn't exists");
    }
    return value.get();
}

// As getWeightValue, but fallback stands in for a missing or mistyped value. Never throws.
template <Containers::MapValueType T>
const T* getWeightValueOr(const Containers::ValueMap& map, const std::string& key, const T* fallback) {
    const auto value = Containers::getValue<T>(map, key);
    return value ? value.get() : fallback;
}

}  // namespace MURMO::INFER::GRU
