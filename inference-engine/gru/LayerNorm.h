#pragma once

#include <vector>

#include "mlops/MurmoBlas.h"

namespace MURMO::INFER::GRU {

// u = (u - mean(u)) / (sqrt(mean((u - mean(u))^2)) + 1e-6) * gain + bias, in
// place, over the whole vector; squares is scratch, reused without
// allocating once it has held |u| values. Throws ZvoInvalidParameterException
// when u is empty or gain or bias differ from it in length.
void applyLayerNorm(BLAS::MurmoBlas& blas, std::vector<float>& u, const std::vector<float>& gain,
                    const std::vector<float>& bias, std::vector<float>& squares);

}  // namespace MURMO::INFER::GRU
