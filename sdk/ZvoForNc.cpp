/*
 * Forwards a session's stream and processor calls to the engine through a weak reference, so a
 * session never keeps a stopped engine alive. Each call first turns that weak reference into a
 * strong one, which keeps the engine alive for the duration of that call. When the engine has
 * stopped, the call throws std::logic_error with its own message.
 */
#include "sdk/ZvoForNc.h"

#include <stdexcept>

namespace Murmo::AudioSdk {

template <typename T>
std::shared_ptr<MURMO::SDK> ZvoForNc<T>::lockSdk(const char* message) {
    std::shared_ptr<MURMO::SDK> locked = sdk.lock();
    if (!locked) {
        // Thrown before the engine is touched, so with a stopped engine the stream and its
        // processors stay unchanged.
        throw std::logic_error(message);
    }
    return locked;
}

template <typename T>
std::shared_ptr<typename ZvoForNc<T>::Stream> ZvoForNc<T>::createStream(
    const MURMO::Audio::StreamDescriptor& descriptor) {
    return lockSdk("ZvoForNc::createStream: SDK is not initialized")->template createStream<T>(descriptor);
}

template <typename T>
std::uint64_t ZvoForNc<T>::createProcessor(
    Stream& stream, const MURMO::Audio::RTExclusiveNC::Configuration& configuration,
    std::shared_ptr<MURMO::Audio::RTExclusiveNC::PerFrameConfigurationSupplier> supplier,
    std::shared_ptr<Handler> handler) {
    // Overload resolution on the configuration type picks the engine's RT or NC createProcessor.
    return lockSdk("ZvoForNc::createProcessor: SDK is not initialized")
        ->createProcessor(stream, configuration, std::move(supplier), std::move(handler));
}

template <typename T>
std::uint64_t ZvoForNc<T>::createProcessor(
    Stream& stream, const MURMO::Audio::NoiseCancellation::Configuration& configuration,
    std::shared_ptr<MURMO::Audio::NoiseCancellation::PerFrameConfigurationSupplier> supplier,
    std::shared_ptr<Handler> handler) {
    return lockSdk("ZvoForNc::createProcessor: SDK is not initialized")
        ->createProcessor(stream, configuration, std::move(supplier), std::move(handler));
}

template <typename T>
void ZvoForNc<T>::enableProcessor(Stream& stream, std::uint64_t handle) {
    lockSdk("ZvoForNc::enableProcessor: SDK is not initialized")->enableProcessor(stream, handle);
}

template <typename T>
void ZvoForNc<T>::disableProcessor(Stream& stream, std::uint64_t handle) {
    lockSdk("ZvoForNc::disableProcessor: SDK is not initialized")->disableProcessor(stream, handle);
}

template <typename T>
void ZvoForNc<T>::destroyProcessor(Stream& stream, std::uint64_t handle) {
    lockSdk("ZvoForNc::destroyProcessor: SDK is not initialized")->destroyProcessor(stream, handle);
}

// Instantiated for short and float to match the sessions' sample types.
template class ZvoForNc<short>;
template class ZvoForNc<float>;

}  // namespace Murmo::AudioSdk
