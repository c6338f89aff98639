/*
 * Resizes out to in's length, then writes each element's sigmoid through getBlas.
 */
#include "mlops/SigmoidExt.h"

namespace MURMO::nn {

void SigmoidExt::forward(const std::vector<float>& in, std::vector<float>& out) {
    out.resize(in.size());
    op->getBlas().affectVectorBySigmoid(in, out);
}

}  // namespace MURMO::nn
