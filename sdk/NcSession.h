#pragma once

#include "include/FrameResult.h"
#include "include/ProcessorConfiguration.h"
#include "sdk/MurmoApi.h"
#include "sdk/Sdk.h"
#include "sdk/ZvoForNc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Murmo::AudioSdk {

// The working state of one noise-cancellation session: its stream with one
// processor, fed one frame per call, and the last cleaned frame with its
// statistics, which the processor delivers through the session's callbacks.
template <typename T>
class NcSession {
public:
    explicit NcSession(std::shared_ptr<IZvoForNc<T>> zvoForNc) : zvoForNc(std::move(zvoForNc)) {}
    NcSession(const NcSession&) = delete;
    NcSession& operator=(const NcSession&) = delete;

    // Throws what the front's createStream throws.
    void createStream(std::int32_t rate, std::int32_t durationMs, bool withStats);

    // Create the stream and the processor (the model loads here). Throw
    // std::invalid_argument "NcSession::initSession: Null config pointer
    // received", the front's exceptions unchanged, and std::runtime_error
    // "NcSession::initSession: Invalid model or configuration: " + cause when
    // the processor cannot be built (initRtSession likewise with its name).
    void initSession(std::int32_t rate, std::int32_t durationMs,
                     const std::shared_ptr<MURMO::Audio::NoiseCancellation::Configuration>& configuration,
                     bool withStats);
    void initRtSession(std::int32_t rate, std::int32_t durationMs,
                       const std::shared_ptr<MURMO::Audio::RTExclusiveNC::Configuration>& configuration,
                       bool withStats);

    // Through the front; throw what it throws.
    void enable();
    void disable();
    void destroy();

    // One frame. The level is clamped to 0..100, NaN counts as 100. Throws
    // std::invalid_argument "NcSession::process: Null buffer pointer received"
    // or "NcSession::process: Output frame size N is not equal to M" (nothing
    // written), and what the stream and its processor throw.
    void process(const T* input, std::size_t inputCount, T* output, std::size_t outputCount, float level,
                 NcFrameStats* stats);

    bool hasStream() const { return static_cast<bool>(stream); }

private:
    // What initSession and initRtSession share: caller ("initSession" or
    // "initRtSession") begins their messages, and makeFrameConfiguration is
    // what the supplier calls for each frame's configuration.
    template <typename Supplier, typename Configuration, typename MakeFrameConfiguration>
    void initProcessor(const char* caller, std::int32_t rate, std::int32_t durationMs,
                       const std::shared_ptr<Configuration>& configuration, bool withStats,
                       MakeFrameConfiguration makeFrameConfiguration);
    void storeResult(MURMO::Audio::NoiseCancellation::FrameResult<T>& result);

    std::shared_ptr<IZvoForNc<T>> zvoForNc;
    std::shared_ptr<MURMO::SDK::Stream<T>> stream;
    std::uint64_t processorHandle = 0;
    std::uint8_t voiceLevel = 0;
    std::uint8_t noiseLevel = 0;
    std::uint32_t frameClass = 0;
    std::uint32_t talkTimeMs = 0;
    std::array<std::uint32_t, 4> noiseBucketTimeMs{};
    std::uint32_t voiceTimeMs = 0;
    std::uint32_t noiseTimeMs = 0;
    std::uint32_t unknownTimeMs = 0;
    std::vector<T> samples;
    float level = 100.0f;
    bool skipStats = true;
    bool withStats = false;
    bool bypass = false;
    bool outputEnergyCheck = false;
    std::vector<T> frame;  // reused input copy
};

extern template class NcSession<short>;
extern template class NcSession<float>;

}  // namespace Murmo::AudioSdk
