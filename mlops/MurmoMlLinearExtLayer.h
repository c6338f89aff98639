#pragma once

#include <vector>

#include "common/Matrix.h"
#include "mlops/MlExtLayer.h"

namespace MURMO::nn {

// out = in * W + b with W of rows = inputs and cols = outputs. Keeps pointers
// to the weights and the bias, which must outlive the layer; temporaries are
// refused at compile time.
class MurmoMlLinearExtLayer : public MlExtLayer {
public:
    // Fails an assertion (ZvoAssertException) when bias.size() differs from weights.cols().
    MurmoMlLinearExtLayer(const MURMO::Containers::Matrix& weights, const std::vector<float>& bias);
    MurmoMlLinearExtLayer(MURMO::Containers::Matrix&& weights, const std::vector<float>& bias) = delete;
    MurmoMlLinearExtLayer(const MURMO::Containers::Matrix& weights, std::vector<float>&& bias) = delete;
    MurmoMlLinearExtLayer(MURMO::Containers::Matrix&& weights, std::vector<float>&& bias) = delete;

    // Fails an assertion when in is empty or its size differs from weights.rows().
    void forward(const std::vector<float>& in, std::vector<float>& out) override;

private:
    const MURMO::Containers::Matrix* weights;
    const std::vector<float>* bias;
};

}  // namespace MURMO::nn
