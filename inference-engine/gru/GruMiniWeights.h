#pragma once

#include <vector>

#include "common/ValueMap.h"
#include "mlops/Tensor.h"

namespace MURMO::INFER::GRU::MINI {

// The tensors a GruMini model reads, pointing into the weight's value map.
struct GruMiniWeights {
    const std::vector<BLAS::Tensor>* weightLinear = nullptr;
    const std::vector<BLAS::Tensor>* biasLinear = nullptr;
    const BLAS::Tensor* weightGru = nullptr;
    const BLAS::Tensor* biasGru = nullptr;
};

// The tensors a GruMiniLora model reads: every map is a pair of factors.
struct GruMiniLoraWeights {
    const std::vector<BLAS::Tensor>* weightLinear = nullptr;
    const std::vector<BLAS::Tensor>* biasLinear = nullptr;
    const std::vector<BLAS::Tensor>* weightGru = nullptr;
    const std::vector<BLAS::Tensor>* biasGru = nullptr;
};

// Both readers look up "WeightLinear", "BaesLinear", "WeightGRU", "BaesGRU" in
// that order and throw std::logic_error naming the first key that is missing
// or of another type.
void readGruMiniWeights(const Containers::ValueMap& map, GruMiniWeights& out);
void readGruMiniLoraWeights(const Containers::ValueMap& map, GruMiniLoraWeights& out);

}  // namespace MURMO::INFER::GRU::MINI
