#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "inference-engine/IExecutableNetwork.h"

namespace MURMO::TEST::GRU {

// One frame as the frame classifier drives a network: reshape "Input" to the
// feature count, write the features, infer, read "Output".
inline std::vector<float> runFrame(INFER::IExecutableNetwork& network, const std::vector<float>& features) {
    network.reshapeTensor(network.inputs()[0], {1, static_cast<int64_t>(features.size())});
    std::copy(features.begin(), features.end(), static_cast<float*>(network.inputs()[0].data));
    network.infer();
    const auto& output = network.outputs()[0];
    const auto* data = static_cast<const float*>(output.data);
    return {data, data + output.shape[1]};
}

inline const float* stateOf(INFER::IExecutableNetwork& network) {
    return static_cast<const float*>(network.outputs()[1].data);
}

// A mini network's buffers, whose records are fixed: the state sits in front
// of the features in the input buffer.
inline float* miniFeatures(INFER::IExecutableNetwork& network) {
    return static_cast<float*>(network.inputs()[0].data);
}

inline const float* miniState(INFER::IExecutableNetwork& network, std::size_t stateLength) {
    return miniFeatures(network) - stateLength;
}

inline const float* miniOutputs(INFER::IExecutableNetwork& network) {
    return static_cast<const float*>(network.outputs()[0].data);
}

}  // namespace MURMO::TEST::GRU
