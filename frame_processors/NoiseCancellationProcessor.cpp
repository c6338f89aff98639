/*
 * Builds one of two cleaning pipelines for a stream and runs each frame through it. The
 * constructor first reads the container's frame-processor entry. For DeepFilterNet it creates only
 * a DfProcessor; otherwise it loads the classic configuration, derives frame sizes, and creates
 * the MainCleaner and two resamplers. process fetches the per-frame configuration and dispatches
 * on the flag fixed at construction. It converts samples to and from the working scale, fills or
 * clears the statistics in a reused result, and hands that result to the handler.
 */
#include "frame_processors/NoiseCancellationProcessor.h"

#include "cask_reader/CaskBlobLoader.h"
#include "cask_reader/CaskConfigReader.h"
#include "common/ZvoException.h"
#include "frame_processors/FrameSize.h"
#include "frame_processors/SampleConversion.h"
#include "frame_processors/classic/MainCleaner.h"
#include "frame_processors/classic/NcConfigLoader.h"
#include "frame_processors/deepfilternet/DfProcessor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>

namespace MURMO::Audio::NoiseCancellation {

namespace {

bool fromMemory(const Configuration& configuration) {
    // A blob is used only when it has both a pointer and a nonzero size; otherwise the model path
    // is read.
    return configuration.modelBlob != nullptr && configuration.modelBlobSize != 0;
}

std::uint8_t levelToByte(double level) {
    if (std::isnan(level)) {
        return 0;
    }
    // Truncates toward zero after clamping: 42.9 gives 42, 150 gives 100, and -3 gives 0.
    return static_cast<std::uint8_t>(std::clamp(level, 0.0, 100.0));
}

}  // namespace

template <typename T, typename Handler>
bool Processor<T, Handler>::isDeepFilterNetModel(const Configuration& configuration) {
    // The loader and reader are built outside the try, so their failures propagate. Only a missing
    // key or a non-boolean value answers false.
    const auto loader =
        fromMemory(configuration)
            ? std::make_unique<CaskReader::CaskBlobLoader>(configuration.modelBlob, configuration.modelBlobSize, false)
            : std::make_unique<CaskReader::CaskBlobLoader>(configuration.modelPath, false);
    const CaskReader::CaskConfigReader reader(loader->getConfig());
    try {
        return reader.getFrameProcessorConfig().at("isDeepFilterNet").template get<bool>();
    } catch (const std::exception&) {
        return false;
    }
}

template <typename T, typename Handler>
Processor<T, Handler>::Processor(const StreamDescriptor& descriptor, const Configuration& configuration,
                                 std::shared_ptr<PerFrameConfigurationSupplier> supplier,
                                 std::shared_ptr<Handler> handler)
    : FrameProcessorWithStreamDescriptor<T, StreamDescriptor>(descriptor),
      handler(std::move(handler)),
      supplier(std::move(supplier)) {
    // The DeepFilterNet path returns early, leaving frameSizes at its defaults and mainCleaner and
    // both resamplers null. processClassic is never reached then, because process dispatches on
    // this flag.
    isDeepFilterNet = isDeepFilterNetModel(configuration);
    if (isDeepFilterNet) {
        dfProcessor = std::make_unique<DfProcessor>(descriptor, configuration);
        return;
    }
    auto loader = fromMemory(configuration)
                      ? std::make_unique<NcConfigLoader>(configuration.modelBlob, configuration.modelBlobSize)
                      : std::make_unique<NcConfigLoader>(configuration.modelPath);
    loader->load();
    const NcFpConfig& fpConfig = loader->getFpConfig();
    // Checked before the sizes are derived, because a zero rate or duration would give zero-length
    // frames.
    if (fpConfig.workingSampleRate <= 0 || fpConfig.workingFrameDuration <= 0 ||
        configuration.outputSampleRate <= 0) {
        throw COMMON::ZvoInvalidConfigurationException(
            "NoiseCancellation::Processor: Invalid working rate, working frame duration or output rate.");
    }
    frameSizes = streamFrameSizes(static_cast<std::uint64_t>(descriptor.frameDurationMs),
                                  static_cast<std::uint64_t>(descriptor.sampleRate),
                                  static_cast<std::uint64_t>(fpConfig.workingFrameDuration),
                                  static_cast<std::uint64_t>(fpConfig.workingSampleRate),
                                  static_cast<std::uint64_t>(configuration.outputSampleRate));
    mainCleaner = std::make_unique<MainCleaner>(frameSizes, fpConfig, loader->getNcInferConfig(),
                                                loader->getVadInferConfig(), loader->getCsdInferConfig());
    // The resamplers take frame sample counts in place of rates. Their ratio equals the rate
    // ratio, and equal counts make a pass-through. Channel 0 is mono, quality 2.
    inputResampler = std::make_unique<Resampler>(frameSizes.inputFrameSamples,
                                                 frameSizes.workingSamplesPerInputFrame, 0, 2);
    outputResampler = std::make_unique<Resampler>(frameSizes.workingSamplesPerInputFrame,
                                                  frameSizes.outputFrameSamples, 0, 2);
}

template <typename T, typename Handler>
Processor<T, Handler>::~Processor() {
    // Releases members in the same order as implicit destruction, which is reverse declaration
    // order, starting with dfProcessor.
    dfProcessor.reset();
    outputResampler.reset();
    inputResampler.reset();
    mainCleaner.reset();
    supplier.reset();
    handler.reset();
}

template <typename T, typename Handler>
void Processor<T, Handler>::fillResultStats(FrameResult<T>& value, const NvStats::StatsSnapshot& snapshot) {
    value.voiceLevel = levelToByte(snapshot.voiceLevel);
    value.noiseLevel = levelToByte(snapshot.noiseLevel);
    // A probability of -1 or less marks the class unknown. Any higher value counts as voice only
    // above 0.5, so 0.5 itself is noise.
    if (snapshot.speechProbability > -1.0) {
        value.frameClass = snapshot.speechProbability > 0.5 ? kFrameVoice : kFrameNoise;
    } else {
        value.frameClass = kFrameUnknown;
    }
    value.talkTimeMs = snapshot.published.talkTimeMs;
    value.noiseBucketTimeMs = snapshot.published.noiseBucketTimeMs;
    value.voiceTimeMs = snapshot.published.voiceTimeMs;
    value.noiseTimeMs = snapshot.published.noiseTimeMs;
    value.unknownTimeMs = snapshot.published.unknownTimeMs;
}

template <typename T, typename Handler>
void Processor<T, Handler>::process(const std::vector<T>& frame) {
    // Without a supplier, every frame runs with default settings.
    const PerFrameConfiguration config = supplier ? (*supplier)() : PerFrameConfiguration{};
    if (isDeepFilterNet) {
        processDeepFilterNet(frame, config);
    } else {
        processClassic(frame, config);
    }
}

template <typename T, typename Handler>
void Processor<T, Handler>::processDeepFilterNet(const std::vector<T>& frame, const PerFrameConfiguration& config) {
    toWorkingScale(frame, working);
    dfProcessor->process(working, config, cleaned);
    // For short output the clamped value is truncated. For float output it is scaled to unit range
    // first and then clamped to -1..1, so full scale 32768 maps to 1.0.
    if constexpr (std::is_same_v<T, short>) {
        fromWorkingScale(cleaned, result.samples);
    } else {
        fromWorkingScaleToUnit(cleaned, result.samples);
    }
    // A nonzero skipStats resets every statistics field but keeps the samples.
    if (config.skipStats == 0) {
        fillResultStats(result, dfProcessor->getStatsSnapshot());
    } else {
        clearResultStats();
    }
    (*handler)(result);
}

template <typename T, typename Handler>
void Processor<T, Handler>::processClassic(const std::vector<T>& frame, const PerFrameConfiguration& config) {
    // Only the classic path checks the frame length; the DeepFilterNet path passes a frame of any
    // length to DfProcessor.
    if (frame.size() != frameSizes.inputFrameSamples) {
        throw COMMON::ZvoInvalidParameterException("ERROR input dataSize or output dataSize is wrong \n input size must be " +
                                                   std::to_string(frameSizes.inputFrameSamples));
    }
    // Set before process so that the cleaner sees this frame's settings.
    mainCleaner->perFrameConfiguration = config;
    // Short input is converted before resampling. Float input is resampled at unit scale and then
    // scaled by 32768 in place.
    if constexpr (std::is_same_v<T, short>) {
        toWorkingScale(frame, working);
        inputResampler->resample(working, resampled);
    } else {
        inputResampler->resample(frame, resampled);
        toWorkingScale(resampled, resampled);
    }
    // Resampling can overshoot, and float input above 1.0 scales past 32767, so samples are
    // clamped before cleaning, with NaN set to 0.
    clampToShortRange(resampled);
    if (!mainCleaner->process(resampled, cleaned)) {
        throw std::bad_optional_access();
    }
    // working is reused as the output-rate buffer. For float output, fromWorkingScale clamps to
    // the short range before dividing, so the largest value is 32767/32768 rather than 1.0.
    outputResampler->resample(cleaned, working);
    fromWorkingScale(working, result.samples);
    if (config.skipStats == 0) {
        fillResultStats(result, mainCleaner->statsCalculator().snapshot());
    } else {
        clearResultStats();
    }
    (*handler)(result);
}

template <typename T, typename Handler>
void Processor<T, Handler>::clearResultStats() {
    // Moving the samples out and back keeps their storage, while every other field returns to its
    // default.
    std::vector<T> samples = std::move(result.samples);
    result = FrameResult<T>{};
    result.samples = std::move(samples);
}

// Only these two sample types are instantiated; the header declares them extern so that other
// units do not instantiate them again.
template class Processor<short>;
template class Processor<float>;

}  // namespace MURMO::Audio::NoiseCancellation
