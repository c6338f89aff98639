/*
 * Turns test blocks and vectors into the engine's Tensor and Matrix types, and parses written
 * weight files through the engine's own Weight::create. Each conversion copies the values, so the
 * test data stays unchanged.
 */
#pragma once

#include <memory>
#include <vector>

#include "inference-engine/Weight.h"
#include "mlops/Tensor.h"
#include "tests/inference-engine/gru/GruReference.h"
#include "tools/WeightFileWriter.h"

namespace MURMO::TEST::GRU {

// Parses a written weight file as the engine does; fails the test when the parse fails.
inline std::shared_ptr<INFER::Weight> parseWeight(const Tools::WeightFileWriter& file) {
    std::shared_ptr<INFER::Weight> weight = INFER::Weight::create(file.bytes());
    // EXPECT_NE is non-fatal, so a failed parse still returns null and the caller must check
    // before using it.
    EXPECT_NE(weight, nullptr);
    return weight;
}

inline BLAS::Tensor tensorOf(const Block& block) {
    // A Block becomes a rank-2 tensor of shape rows x cols. A plain vector becomes rank 1.
    return BLAS::Tensor(std::vector<float>(block.values), {block.rows, block.cols});
}

inline BLAS::Tensor tensorOf(const std::vector<float>& values) {
    return BLAS::Tensor(std::vector<float>(values), {values.size()});
}

inline Containers::Matrix matrixOf(const Block& block) {
    Containers::Matrix matrix;
    matrix.resize(block.rows, block.cols, std::vector<float>(block.values));
    return matrix;
}

// Keeps the order of blocks, so index i of the result is block i of a model.
inline std::vector<Containers::Matrix> matricesOf(const std::vector<Block>& blocks) {
    std::vector<Containers::Matrix> matrices;
    for (const auto& block : blocks) {
        matrices.push_back(matrixOf(block));
    }
    return matrices;
}

}  // namespace MURMO::TEST::GRU
