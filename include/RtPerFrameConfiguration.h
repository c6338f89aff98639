#pragma once

#include <cstdint>

namespace MURMO::Audio::RTExclusiveNC {

// What the ringtone-exclusive processor asks its supplier for; bypass comes
// from ringtone detection instead.
struct RtPerFrameConfiguration {
    std::uint8_t skipStats = 0;
    std::uint8_t outputEnergyCheck = 0;
    std::uint8_t flushStats = 0;
    float noiseSuppressionLevel = 100.0f;
};

class PerFrameConfigurationSupplier {
public:
    virtual RtPerFrameConfiguration operator()() = 0;
    virtual ~PerFrameConfigurationSupplier() = default;
};

}  // namespace MURMO::Audio::RTExclusiveNC
