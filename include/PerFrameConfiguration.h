#pragma once

#include <cstdint>

namespace MURMO::Audio::NoiseCancellation {

// What a noise-cancellation processor asks its supplier for before every frame.
struct PerFrameConfiguration {
    std::uint8_t bypass = 0;             // pass the signal without the gain mask
    std::uint8_t skipStats = 1;          // compute no statistics for this frame
    std::uint8_t outputEnergyCheck = 0;  // run the classic pipeline's background-speaker gate
    std::uint8_t flushStats = 0;         // publish the cumulative times with this frame
    float noiseSuppressionLevel = 100.0f;
};

class PerFrameConfigurationSupplier {
public:
    virtual PerFrameConfiguration operator()() = 0;
    virtual ~PerFrameConfigurationSupplier() = default;
};

}  // namespace MURMO::Audio::NoiseCancellation
