/*
 * Runs one noise-cancellation session on the engine front: initSession or initRtSession creates
 * the stream and one processor, enable and disable switch it, and destroy disables and removes it.
 * Each process call stores the clamped level and the stats choice in fields, then runs the stream.
 * The processor reads its per-frame configuration from a lambda over those fields and returns
 * results through storeResult, whose samples process then copies out.
 */
#include "sdk/NcSession.h"

#include "include/InheritedLambda.h"
#include "include/PerFrameConfiguration.h"
#include "include/RtPerFrameConfiguration.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace Murmo::AudioSdk {

namespace NC = MURMO::Audio::NoiseCancellation;
namespace RT = MURMO::Audio::RTExclusiveNC;

namespace {

// Maps any level into 0..100: -5 becomes 0, 150 becomes 100, and NaN, which clamp cannot order,
// becomes 100.
float sanitizeLevel(float level) {
    if (std::isnan(level)) {
        return 100.0f;
    }
    return std::clamp(level, 0.0f, 100.0f);
}

}  // namespace

template <typename T>
void NcSession<T>::createStream(std::int32_t rate, std::int32_t durationMs, bool withStatsFlag) {
    MURMO::Audio::StreamDescriptor descriptor;
    descriptor.frameDurationMs = durationMs;
    descriptor.sampleRate = rate;
    stream = std::make_shared<MURMO::SDK::Stream<T>>(zvoForNc->createStream(descriptor));
    // When withStats is true, skipStats stays false for every frame, because process changes it
    // only when withStats is false.
    withStats = withStatsFlag;
    skipStats = !withStatsFlag;
}

template <typename T>
void NcSession<T>::storeResult(NC::FrameResult<T>& result) {
    // Only the samples, voice level, noise level and frame class reach the caller through process;
    // the time fields are only stored.
    samples.assign(result.samples.begin(), result.samples.end());
    voiceLevel = result.voiceLevel;
    noiseLevel = result.noiseLevel;
    frameClass = result.frameClass;
    talkTimeMs = result.talkTimeMs;
    noiseBucketTimeMs = result.noiseBucketTimeMs;
    voiceTimeMs = result.voiceTimeMs;
    noiseTimeMs = result.noiseTimeMs;
    unknownTimeMs = result.unknownTimeMs;
}

template <typename T>
template <typename Supplier, typename Configuration, typename MakeFrameConfiguration>
void NcSession<T>::initProcessor(const char* caller, std::int32_t rate, std::int32_t durationMs,
                                 const std::shared_ptr<Configuration>& configuration, bool withStatsFlag,
                                 MakeFrameConfiguration makeFrameConfiguration) {
    if (!configuration) {
        throw std::invalid_argument(std::string("NcSession::") + caller + ": Null config pointer received");
    }
    // The stream is created before the processor, so if building the processor fails the stream
    // stays and hasStream reports true.
    createStream(rate, durationMs, withStatsFlag);
    auto supplier = std::make_shared<MURMO::InheritedLambdaForSupplier<Supplier, MakeFrameConfiguration>>(
        std::move(makeFrameConfiguration));
    // Captures this, so every result the processor delivers is written into this session's fields.
    auto handlerFunction = [this](NC::FrameResult<T>& result) { storeResult(result); };
    auto handler = std::make_shared<
        MURMO::InheritedLambdaForHandler<NC::ResultHandlerWithStats<T>, NC::FrameResult<T>, decltype(handlerFunction)>>(
        handlerFunction);
    // Only std::exception types are rewrapped with the caller's name, and processorHandle changes
    // only when creation succeeds.
    try {
        processorHandle = zvoForNc->createProcessor(stream->frameProcessors(), *configuration, supplier, handler);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("NcSession::") + caller + ": Invalid model or configuration: " +
                                 e.what());
    }
}

template <typename T>
void NcSession<T>::initSession(std::int32_t rate, std::int32_t durationMs,
                               const std::shared_ptr<NC::Configuration>& configuration, bool withStatsFlag) {
    // Reads the fields each time it is called, not when it is built, so the level and skipStats
    // that process sets just before the stream runs are what the supplier reports.
    const auto frameConfiguration = [this] {
        return NC::PerFrameConfiguration{bypass, skipStats, outputEnergyCheck, withStats, level};
    };
    initProcessor<NC::PerFrameConfigurationSupplier>("initSession", rate, durationMs, configuration, withStatsFlag,
                                                     frameConfiguration);
}

template <typename T>
void NcSession<T>::initRtSession(std::int32_t rate, std::int32_t durationMs,
                                 const std::shared_ptr<RT::Configuration>& configuration, bool withStatsFlag) {
    const auto frameConfiguration = [this] {
        return RT::RtPerFrameConfiguration{skipStats, outputEnergyCheck, withStats, level};
    };
    initProcessor<RT::PerFrameConfigurationSupplier>("initRtSession", rate, durationMs, configuration,
                                                     withStatsFlag, frameConfiguration);
}

template <typename T>
void NcSession<T>::enable() {
    zvoForNc->enableProcessor(stream->frameProcessors(), processorHandle);
}

template <typename T>
void NcSession<T>::disable() {
    zvoForNc->disableProcessor(stream->frameProcessors(), processorHandle);
}

template <typename T>
void NcSession<T>::destroy() {
    // Disabling first means an unknown handle throws here, before removal; destroyProcessor also
    // shuts the processor down.
    zvoForNc->disableProcessor(stream->frameProcessors(), processorHandle);
    zvoForNc->destroyProcessor(stream->frameProcessors(), processorHandle);
}

template <typename T>
void NcSession<T>::process(const T* input, std::size_t inputCount, T* output, std::size_t outputCount,
                           float newLevel, NcFrameStats* stats) {
    if (input == nullptr || output == nullptr || inputCount == 0 || outputCount == 0) {
        throw std::invalid_argument("NcSession::process: Null buffer pointer received");
    }
    frame.assign(input, input + inputCount);
    level = sanitizeLevel(newLevel);
    if (!withStats) {
        // Without session-wide stats, a frame skips them only when the caller passes no stats
        // pointer.
        skipStats = stats == nullptr;
    }
    // Cleared so samples holds only what this frame's processor delivers; if no result arrives,
    // the size check below throws.
    samples.clear();
    stream->process(frame);
    // outputCount must equal the number of delivered samples exactly: with 480 delivered and
    // outputCount 960, this throws and output is left untouched.
    if (outputCount != samples.size()) {
        throw std::invalid_argument("NcSession::process: Output frame size " + std::to_string(outputCount) +
                                    " is not equal to " + std::to_string(samples.size()));
    }
    std::copy(samples.begin(), samples.end(), output);
    if (stats != nullptr) {
        stats->voiceLevel = voiceLevel;
        stats->noiseLevel = noiseLevel;
        stats->frameClass = frameClass;
    }
}

template class NcSession<short>;
template class NcSession<float>;

}  // namespace Murmo::AudioSdk
