#pragma once

#include "frame_processors/FrameClassifier.h"
#include "frame_processors/Resampler.h"
#include "include/FrameProcessor.h"
#include "include/FrameSizes.h"
#include "include/StreamDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MURMO::Audio::RingtoneDetection {

// Receives the ringtone probability of every stream frame.
class ResultHandler {
public:
    virtual void operator()(float& probability) = 0;
    virtual ~ResultHandler() = default;
};

// Estimates per stream frame how likely it is that a ringtone is playing.
template <typename T>
class Processor : public FrameProcessorWithStreamDescriptor<T, StreamDescriptor> {
public:
    // The model from the blob when the pointer is set, else from the path.
    // Throws ZvoInvalidConfigurationException "Ringtone:
    // Processor<StreamDataType>::initProcessor: Invalid config blob size."
    // for a blob pointer without a size, and what RingtoneConfigLoader, the
    // container reader, FrameClassifier and Resampler throw.
    Processor(const StreamDescriptor& descriptor, const std::wstring& modelPath, const std::uint8_t* modelBlob,
              std::size_t modelBlobSize, std::shared_ptr<ResultHandler> handler);

    void reset() override {}
    void shutdown() override {}
    void updateStreamDescriptor(const StreamDescriptor&) override {}

    // Throws ZvoInvalidParameterException "Ringtone:
    // Processor<StreamDataType>::process: Invalid input frame size.", and what
    // the resampler and the classifier throw.
    void process(const std::vector<T>& frame) override;

private:
    std::shared_ptr<ResultHandler> handler;
    NoiseCancellation::FrameSizes frameSizes;
    std::unique_ptr<FrameClassifier> classifier;
    std::unique_ptr<NoiseCancellation::Resampler> resampler;
    std::vector<float> input;    // reused conversion buffer
    std::vector<float> working;  // reused resampled frame
};

extern template class Processor<short>;
extern template class Processor<float>;

}  // namespace MURMO::Audio::RingtoneDetection
