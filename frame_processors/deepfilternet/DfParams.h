#pragma once

#include <cstdint>
#include <memory>

#include "inference-engine/ExecutableNetworkConfiguration.h"

namespace MURMO::Audio::NoiseCancellation {

// Level normalisation and feature sizes of the DeepFilterNet preprocessor.
struct DfPreprocessorParams {
    float trainVolume = 0.0f;             // reference level of the energy history
    std::uint64_t initialBufferSize = 0;  // zero entries the energy history starts with
    std::uint64_t maxBufferSize = 0;      // capacity of the energy history
    float energyThreshold = 0.0f;         // relative energy below which a frame is not remembered
    std::uint64_t nCalculateSum = 0;      // the history's sum is rebuilt every nCalculateSum pushes
    std::uint64_t frameLength = 0;        // analysis frame length, samples
    std::uint64_t ndDf = 0;               // low bins passed on as complex features
};

// Mask and deep-filter sizes of the DeepFilterNet postprocessor.
struct DfPostprocessorParams {
    std::uint64_t frameLength = 0;  // analysis frame length, samples
    std::uint64_t numFreqs = 0;     // low bins the deep filter acts on
    std::uint64_t dfOrder = 0;      // frames the deep filter combines, the current one included
};

// Everything a DeepFilterNet pipeline takes from its model container.
struct DfParams {
    DfPreprocessorParams preprocessorParams;
    DfPostprocessorParams postprocessorParams;
    std::uint64_t workingSampleRate = 0;
    std::uint64_t workingFrameDuration = 0;  // ms
    std::uint64_t step = 0;                  // hop between analysis frames, samples
    std::shared_ptr<INFER::ExecutableNetworkConfiguration> networkConfig;
};

}  // namespace MURMO::Audio::NoiseCancellation
