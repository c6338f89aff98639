/*
 * Normalises a whole vector in place through the library's vector routines.
 */
#include "inference-engine/gru/LayerNorm.h"

namespace MURMO::INFER::GRU {

void applyLayerNorm(BLAS::MurmoBlas& blas, std::vector<float>& u, const std::vector<float>& gain,
                    const std::vector<float>& bias, std::vector<float>& squares) {
    const float mean = blas.vectorMean(u);
    blas.vectorPlusAlpha(u, -mean, u);
    // Centring first makes this RMS the standard deviation: u {1,3} has mean 2, centres to {-1,1}
    // and gives RMS 1.
    const float deviation = blas.vectorRMS(u, squares);
    blas.vectorMulScalar(u, 1.0F / deviation, u);
    blas.vectorMultVector(u, gain, u);
    blas.vectorPlusVector(u, bias, u);
}

}  // namespace MURMO::INFER::GRU
