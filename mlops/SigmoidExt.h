#pragma once

#include "mlops/MlExtLayer.h"

namespace MURMO::nn {

// out[i] = 1 / (exp(-in[i]) + 1), evaluated in double precision. An empty
// input throws ZvoInvalidParameterException.
class SigmoidExt : public MlExtLayer {
public:
    void forward(const std::vector<float>& in, std::vector<float>& out) override;
};

}  // namespace MURMO::nn
