#pragma once

#include "frame_processors/FrameClassifier.h"
#include "frame_processors/LinearBuffer.h"
#include "frame_processors/Resampler.h"
#include "frame_processors/classic/NcFpConfig.h"
#include "frame_processors/classic/NetworkLoader.h"
#include "include/FrameSizes.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// Tells the classic pipeline which hops hold voice: a frame classifier on the
// stream at the detector's own rate, advanced one detector step per cleaning
// hop.
class VoiceActivityGate {
public:
    // cleanerSizes are the cleaner's frame sizes. Loads the network through
    // loader. Throws ZvoInvalidConfigurationException "MainCleaner: ..." when
    // a resampled analysis frame is not two detector steps or a stream frame
    // does not fit the buffer, and what the loader and the classifier throw.
    VoiceActivityGate(const NcDetectorConfig& config, const FrameSizes& cleanerSizes,
                      const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& inferConfig,
                      const NetworkLoader& loader);

    // Buffers one stream frame at the cleaner's working rate.
    void append(const std::vector<float>& frame);

    // Whether the hop holds voice (a probability of at least 0.5; a buffer
    // short of an analysis frame counts as none), advancing one step.
    // Throws what the network's run throws.
    bool voiced();

private:
    FrameSizes sizes;
    std::size_t step;
    LinearBuffer buffer;
    Resampler resampler;
    bool resampling;
    FrameClassifier classifier;
    std::vector<float> scratch;
    std::vector<float> resampled;
};

}  // namespace MURMO::Audio::NoiseCancellation
