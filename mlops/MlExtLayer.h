#pragma once

#include <memory>
#include <vector>

#include "mlops/ExtOperator.h"

namespace MURMO::nn {

// A stateless layer over float vectors, writing into a caller-owned output
// that it only resizes.
class MlExtLayer {
public:
    MlExtLayer();
    virtual ~MlExtLayer() = default;

    virtual void forward(const std::vector<float>& in, std::vector<float>& out) = 0;

protected:
    std::shared_ptr<ExtOperator> op;
};

}  // namespace MURMO::nn
