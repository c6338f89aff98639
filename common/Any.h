#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/Matrix.h"
#include "mlops/Tensor.h"

namespace MURMO::Containers {

// Polymorphic base of every value-map entry; the dynamic type tells the value type.
class MapObject {
public:
    virtual ~MapObject() = default;
};

// The nine value types a value map holds (those of the native weight file).
template <typename T>
concept MapValueType =
    std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, std::vector<float>> || std::is_same_v<T, std::vector<std::vector<float>>> ||
    std::is_same_v<T, std::vector<Matrix>> || std::is_same_v<T, std::vector<MURMO::BLAS::Tensor>> ||
    std::is_same_v<T, Matrix> || std::is_same_v<T, MURMO::BLAS::Tensor>;

// Holds one value under its own shared owner, so that a reader may keep the
// value alive after the map and the holder are gone.
template <MapValueType T>
class Any : public MapObject {
public:
    explicit Any(std::shared_ptr<T> value) : value(std::move(value)) {}

    const std::shared_ptr<T>& get() const { return value; }

private:
    std::shared_ptr<T> value;
};

}  // namespace MURMO::Containers
