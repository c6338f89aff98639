#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/Matrix.h"

namespace MURMO::INFER::GRU {

// Refuses a model whose weights do not fit together: throws
// ZvoModelLoadingException "<where>: inconsistent shape of <key>".
[[noreturn]] void throwInconsistentShape(const std::string& where, const std::string& key);

// The same refusal when condition is false.
inline void requireShape(bool condition, const std::string& where, const std::string& key) {
    if (!condition) {
        throwInconsistentShape(where, key);
    }
}

// "key[index]", naming one entry of a list.
std::string keyAt(const std::string& key, std::size_t index);

// Refuses unless matrix is rows x cols.
void requireMatrix(const Containers::Matrix& matrix, std::size_t rows, std::size_t cols, const std::string& where,
                   const std::string& key);

// Refuses unless list holds at least count vectors of length width each.
void requireVectors(const std::vector<std::vector<float>>& list, std::size_t count, std::size_t width,
                    const std::string& where, const std::string& key);

}  // namespace MURMO::INFER::GRU
