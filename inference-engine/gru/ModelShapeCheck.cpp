/*
 * Helpers that compare loaded weight shapes and report the first mismatch as a model-loading
 * exception naming the key, such as "<where>: inconsistent shape of WeightLinear[2]".
 */
#include "inference-engine/gru/ModelShapeCheck.h"

#include "common/ZvoException.h"

namespace MURMO::INFER::GRU {

void throwInconsistentShape(const std::string& where, const std::string& key) {
    throw COMMON::ZvoModelLoadingException(where + ": inconsistent shape of " + key);
}

std::string keyAt(const std::string& key, std::size_t index) {
    return key + "[" + std::to_string(index) + "]";
}

void requireMatrix(const Containers::Matrix& matrix, std::size_t rows, std::size_t cols, const std::string& where,
                   const std::string& key) {
    requireShape(matrix.rows() == rows && matrix.cols() == cols, where, key);
}

void requireVectors(const std::vector<std::vector<float>>& list, std::size_t count, std::size_t width,
                    const std::string& where, const std::string& key) {
    // Longer lists pass, and only the first count entries must be width wide. The length check
    // comes first so the loop stays in range.
    requireShape(list.size() >= count, where, key);
    for (std::size_t i = 0; i < count; ++i) {
        requireShape(list[i].size() == width, where, keyAt(key, i));
    }
}

}  // namespace MURMO::INFER::GRU
