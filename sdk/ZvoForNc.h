/*
 * Declares how an audio session reaches the engine to create a stream and then create, enable,
 * disable and destroy noise-cancellation processors on it. A processor is named by the 64-bit
 * handle that createProcessor returns, and that handle is passed back with the stream to the other
 * three calls. The interface lets a session hold an abstract object. ZvoForNc is the concrete
 * class and keeps only a weak pointer to the engine. Each call goes through lockSdk first, so the
 * engine is kept alive only while that call runs.
 */
#pragma once

#include "sdk/Sdk.h"

#include <cstdint>
#include <memory>

namespace Murmo::AudioSdk {

// A session's road to the engine object, which it does not keep alive.
template <typename T>
class IZvoForNc {
public:
    using Stream = MURMO::StreamFrameProcessors<T>;
    using Handler = MURMO::Audio::NoiseCancellation::ResultHandlerWithStats<T>;

    virtual ~IZvoForNc() = default;
    virtual std::shared_ptr<Stream> createStream(const MURMO::Audio::StreamDescriptor& descriptor) = 0;
    // One of two overloads, for the RTExclusiveNC configuration and its per-frame supplier. Both
    // return a handle for the processor they add to the stream.
    virtual std::uint64_t createProcessor(
        Stream& stream, const MURMO::Audio::RTExclusiveNC::Configuration& configuration,
        std::shared_ptr<MURMO::Audio::RTExclusiveNC::PerFrameConfigurationSupplier> supplier,
        std::shared_ptr<Handler> handler) = 0;
    virtual std::uint64_t createProcessor(
        Stream& stream, const MURMO::Audio::NoiseCancellation::Configuration& configuration,
        std::shared_ptr<MURMO::Audio::NoiseCancellation::PerFrameConfigurationSupplier> supplier,
        std::shared_ptr<Handler> handler) = 0;
    // Enable, disable and destroy take the same stream reference together with a handle from
    // createProcessor.
    virtual void enableProcessor(Stream& stream, std::uint64_t handle) = 0;
    virtual void disableProcessor(Stream& stream, std::uint64_t handle) = 0;
    virtual void destroyProcessor(Stream& stream, std::uint64_t handle) = 0;
};

// Each operation throws std::logic_error "ZvoForNc::<operation>: SDK is not
// initialized" once the engine object is gone, and otherwise what the
// engine operation of the same name throws.
template <typename T>
class ZvoForNc : public IZvoForNc<T> {
public:
    using typename IZvoForNc<T>::Stream;
    using typename IZvoForNc<T>::Handler;

    // The weak pointer is moved in, so constructing this object does not extend the engine's
    // lifetime.
    explicit ZvoForNc(std::weak_ptr<MURMO::SDK> sdk) : sdk(std::move(sdk)) {}

    std::shared_ptr<Stream> createStream(const MURMO::Audio::StreamDescriptor& descriptor) override;
    std::uint64_t createProcessor(Stream& stream, const MURMO::Audio::RTExclusiveNC::Configuration& configuration,
                                  std::shared_ptr<MURMO::Audio::RTExclusiveNC::PerFrameConfigurationSupplier> supplier,
                                  std::shared_ptr<Handler> handler) override;
    std::uint64_t createProcessor(
        Stream& stream, const MURMO::Audio::NoiseCancellation::Configuration& configuration,
        std::shared_ptr<MURMO::Audio::NoiseCancellation::PerFrameConfigurationSupplier> supplier,
        std::shared_ptr<Handler> handler) override;
    void enableProcessor(Stream& stream, std::uint64_t handle) override;
    void disableProcessor(Stream& stream, std::uint64_t handle) override;
    void destroyProcessor(Stream& stream, std::uint64_t handle) override;

private:
    // Turns the weak pointer into a shared one for one operation. The returned owner keeps the
    // engine alive until that operation finishes.
    std::shared_ptr<MURMO::SDK> lockSdk(const char* message);

    // Weak, so once every owning pointer to the engine is released, later calls fail with the
    // not-initialized error.
    std::weak_ptr<MURMO::SDK> sdk;
};

// Stops each including file from instantiating these two specializations itself. Their member
// definitions must come from one explicit instantiation of each, so only short and float samples
// are available.
extern template class ZvoForNc<short>;
extern template class ZvoForNc<float>;

}  // namespace Murmo::AudioSdk
