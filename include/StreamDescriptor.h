#pragma once

#include <cstdint>

namespace MURMO::Audio {

// The format of a stream: a frame holds sampleRate * frameDurationMs / 1000 samples.
struct StreamDescriptor {
    std::int32_t frameDurationMs = 0;
    std::int32_t sampleRate = 0;
};

// Throws ZvoInvalidConfigurationException "Wrong input frame duration." or
// "Wrong input sampling rate." (the duration is checked first).
void validateStreamDescriptor(const StreamDescriptor& descriptor);

}  // namespace MURMO::Audio
