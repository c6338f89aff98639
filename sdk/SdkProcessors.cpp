/*
 * Builds the two kinds of noise-cancellation processor for a stream and registers them through
 * addProcessor, which marks them disabled and returns their address as the handle. Construction
 * happens before addProcessor takes processorsMutex, so loading the model does not block other
 * processor calls. The definitions live in this source file, so the explicit instantiations at the
 * end supply every combination that callers link against.
 */
#include "frame_processors/NoiseCancellationProcessor.h"
#include "frame_processors/ringtone/RTExclusiveNCProcessor.h"
#include "sdk/Sdk.h"

namespace MURMO {

namespace NC = Audio::NoiseCancellation;
namespace RT = Audio::RTExclusiveNC;

template <typename T>
std::uint64_t SDK::createProcessor(StreamFrameProcessors<T>& stream, const NC::Configuration& configuration,
                                   std::shared_ptr<NC::PerFrameConfigurationSupplier> supplier,
                                   std::shared_ptr<NC::ResultHandlerWithStats<T>> handler) {
    // The processor takes the stream's descriptor as it is at creation; if its constructor throws,
    // nothing is added to the stream.
    return addProcessor(stream, std::make_shared<NC::Processor<T>>(stream.getDescriptor(), configuration,
                                                                   std::move(supplier), std::move(handler)));
}

template <typename T>
std::uint64_t SDK::createProcessor(StreamFrameProcessors<T>& stream, const RT::Configuration& configuration,
                                   std::shared_ptr<RT::PerFrameConfigurationSupplier> supplier,
                                   std::shared_ptr<NC::ResultHandlerWithStats<T>> handler) {
    // The RT processor reports through the same NC result handler type as the standard one.
    return addProcessor(stream, std::make_shared<RT::Processor<T>>(stream.getDescriptor(), configuration,
                                                                   std::move(supplier), std::move(handler)));
}

// Four instantiations: short and float samples, each with the NC and the RT configuration.
template std::uint64_t SDK::createProcessor(StreamFrameProcessors<short>&, const NC::Configuration&,
                                            std::shared_ptr<NC::PerFrameConfigurationSupplier>,
                                            std::shared_ptr<NC::ResultHandlerWithStats<short>>);
template std::uint64_t SDK::createProcessor(StreamFrameProcessors<float>&, const NC::Configuration&,
                                            std::shared_ptr<NC::PerFrameConfigurationSupplier>,
                                            std::shared_ptr<NC::ResultHandlerWithStats<float>>);
template std::uint64_t SDK::createProcessor(StreamFrameProcessors<short>&, const RT::Configuration&,
                                            std::shared_ptr<RT::PerFrameConfigurationSupplier>,
                                            std::shared_ptr<NC::ResultHandlerWithStats<short>>);
template std::uint64_t SDK::createProcessor(StreamFrameProcessors<float>&, const RT::Configuration&,
                                            std::shared_ptr<RT::PerFrameConfigurationSupplier>,
                                            std::shared_ptr<NC::ResultHandlerWithStats<float>>);

}  // namespace MURMO
