#pragma once

#include <cstdint>
#include <vector>

#include "inference-engine/TensorInfo.h"

namespace MURMO::INFER {

// A per-stream network with named input and output tensors, held through
// std::shared_ptr. One stream uses it at a time.
class IExecutableNetwork {
public:
    virtual ~IExecutableNetwork() = default;

    // The input tensors, in the network's order.
    virtual const std::vector<TensorInfo>& inputs() = 0;

    // The output tensors.
    virtual const std::vector<TensorInfo>& outputs() = 0;

    // Gives one of the network's own tensor records (from inputs() or
    // outputs()) a new shape and resizes its buffer. Data pointers may change:
    // callers read inputs() and outputs() again. Each kind throws for the
    // tensors and shapes it does not accept.
    virtual void reshapeTensor(const TensorInfo& tensor, const std::vector<int64_t>& shape) = 0;

    // Runs the network once on the input buffers, writing the output buffers.
    virtual void infer() = 0;

    // Clears the recurrent state; kinds without one throw.
    virtual void reset() = 0;
};

}  // namespace MURMO::INFER
