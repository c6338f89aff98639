#pragma once

namespace MURMO::INFER {

// The shared, immutable part of a network built from one model (weights,
// graph-runtime session). Holds no per-stream data: one runtime serves any
// number of networks at once.
class IExecutableNetworkRuntime {
public:
    virtual ~IExecutableNetworkRuntime() = default;
};

}  // namespace MURMO::INFER
