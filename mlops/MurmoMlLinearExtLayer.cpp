/*
 * Applies the row-vector linear map out = in * W + b through the operator's MurmoBlas, sizing out
 * to the weight columns on each call.
 */
#include "mlops/MurmoMlLinearExtLayer.h"

#include "common/Assert.h"

namespace MURMO::nn {

MurmoMlLinearExtLayer::MurmoMlLinearExtLayer(const MURMO::Containers::Matrix& weights, const std::vector<float>& bias)
    : weights(&weights), bias(&bias) {
    MURMO_ASSERT(bias.size() == weights.cols(),
                 "MurmoMlLinearExtLayer::MurmoMlLinearExtLayer: Incorrect input dimensions.");
}

void MurmoMlLinearExtLayer::forward(const std::vector<float>& in, std::vector<float>& out) {
    const std::size_t rows = weights->rows();
    const std::size_t cols = weights->cols();
    MURMO_ASSERT(!in.empty() && in.size() == rows, "MurmoMlLinearExtLayer::run: incorrect input dimensions.");
    out.resize(cols);
    // in is 1 x rows, so matMul takes its single-row gemv path over the weights; the 1 x cols bias
    // is first copied into out.
    op->getBlas().matMul(in.data(), 1, rows, false, weights->getData().data(), rows, cols, false, bias->data(), 1,
                         cols, out.data(), 1, cols);
}

}  // namespace MURMO::nn
