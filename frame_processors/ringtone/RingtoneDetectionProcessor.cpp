/*
 * Builds a per-frame ringtone detector: the constructor loads a model configuration from a memory
 * blob or a file, derives stream and working frame sizes from it, then builds the classifier and
 * resampler on those sizes. process checks each frame's length, brings it to the working rate and
 * scale, clamps it, and passes the classifier's probability to the shared result handler. The
 * input and working buffers are reused from frame to frame.
 */
#include "frame_processors/ringtone/RingtoneDetectionProcessor.h"

#include "common/ZvoException.h"
#include "frame_processors/FrameSize.h"
#include "frame_processors/ringtone/RingtoneConfigLoader.h"
#include "frame_processors/SampleConversion.h"

#include <optional>
#include <type_traits>

namespace MURMO::Audio::RingtoneDetection {

using NoiseCancellation::streamFrameSizes;

namespace {

std::unique_ptr<RingtoneConfigLoader> makeLoader(const std::wstring& path, const std::uint8_t* blob,
                                                 std::size_t size) {
    // A non-null blob always wins, whatever the path holds.
    if (blob != nullptr) {
        return std::make_unique<RingtoneConfigLoader>(blob, size);
    }
    return std::make_unique<RingtoneConfigLoader>(path);
}

}  // namespace

template <typename T>
Processor<T>::Processor(const StreamDescriptor& descriptor, const std::wstring& modelPath,
                        const std::uint8_t* modelBlob, std::size_t modelBlobSize,
                        std::shared_ptr<ResultHandler> handler)
    : FrameProcessorWithStreamDescriptor<T, StreamDescriptor>(descriptor), handler(std::move(handler)) {
    // A null blob falls back to the path whatever its size, so only a blob pointer with size 0 is
    // refused here.
    if (modelBlob != nullptr && modelBlobSize == 0) {
        throw COMMON::ZvoInvalidConfigurationException(
            "Ringtone: Processor<StreamDataType>::initProcessor: Invalid config blob size.");
    }
    std::unique_ptr<RingtoneConfigLoader> loader = makeLoader(modelPath, modelBlob, modelBlobSize);
    loader->load();
    const FrameClassifierConfig config = loader->getFpConfig();
    // Zero or negative working values are refused before they reach the unsigned casts below.
    if (config.workingSampleRate <= 0 || config.workingFrameDuration <= 0) {
        throw COMMON::ZvoInvalidConfigurationException(
            "Ringtone: Processor<StreamDataType>::initProcessor: Invalid working rate or frame duration.");
    }
    // The output side is the stream's own; nothing here reads it.
    const auto streamRate = static_cast<std::uint64_t>(descriptor.sampleRate);
    // The stream rate is passed again as the output rate.
    frameSizes = streamFrameSizes(static_cast<std::uint64_t>(descriptor.frameDurationMs), streamRate,
                                  static_cast<std::uint64_t>(config.workingFrameDuration),
                                  static_cast<std::uint64_t>(config.workingSampleRate), streamRate);
    classifier = std::make_unique<FrameClassifier>(frameSizes, config, config.inferenceConfig);
    resampler = std::make_unique<NoiseCancellation::Resampler>(frameSizes.inputFrameSamples,
                                                               frameSizes.workingSamplesPerInputFrame, 0, 2);
}

template <typename T>
void Processor<T>::process(const std::vector<T>& frame) {
    // Each frame must hold exactly the stream frame's samples.
    if (frame.size() != frameSizes.inputFrameSamples) {
        throw COMMON::ZvoInvalidParameterException(
            "Ringtone: Processor<StreamDataType>::process: Invalid input frame size.");
    }
    // Short frames are scaled into the float buffer before resampling; float frames are resampled
    // first and then scaled in place.
    if constexpr (std::is_same_v<T, short>) {
        NoiseCancellation::toWorkingScale(frame, input);
        resampler->resample(input, working);
    } else {
        resampler->resample(frame, working);
        NoiseCancellation::toWorkingScale(working, working);
    }
    NoiseCancellation::clampToShortRange(working);
    float probability = classifier->process(working).value();
    (*handler)(probability);
}

// These are the only two instantiations, matching the extern declarations in the header.
template class Processor<short>;
template class Processor<float>;

}  // namespace MURMO::Audio::RingtoneDetection
