/*
 * Chains a ringtone detector and an inner noise-cancellation processor over the same frames. The
 * member current links them: the detector's result callback writes bypass and suppression level
 * into it, and process copies the stats flags from the outer supplier into it. The inner processor
 * reads a copy of current through its own supplier. Both callbacks capture this, so the object
 * must outlive anything that may still call them.
 */
#include "frame_processors/ringtone/RTExclusiveNCProcessor.h"

#include "include/InheritedLambda.h"

#include <stdexcept>

namespace MURMO::Audio::RTExclusiveNC {

template <typename T, typename Handler>
Processor<T, Handler>::Processor(const StreamDescriptor& descriptor, const Configuration& configuration,
                                 std::shared_ptr<PerFrameConfigurationSupplier> supplier,
                                 std::shared_ptr<Handler> handler)
    : FrameProcessorWithStreamDescriptor<T, StreamDescriptor>(descriptor),
      supplier(std::move(supplier)),
      threshold(configuration.ringtoneThreshold) {
    if (!this->supplier) {
        throw std::invalid_argument("RTExclusiveNC::Processor: Null supplier");
    }
    auto ringtoneFunction = [this](float& probability) { onRingtoneProbability(probability); };
    auto ringtoneHandler = std::make_shared<
        InheritedLambdaForHandler<RingtoneDetection::ResultHandler, float, decltype(ringtoneFunction)>>(
        ringtoneFunction);
    ringtoneDetector = std::make_shared<RingtoneDetection::Processor<T>>(
        descriptor, configuration.ringtoneModelPath, configuration.ringtoneModelBlob,
        configuration.ringtoneModelBlobSize, ringtoneHandler);

    auto innerFunction = [this] { return current; };
    auto innerSupplier = std::make_shared<
        InheritedLambdaForSupplier<NoiseCancellation::PerFrameConfigurationSupplier, decltype(innerFunction)>>(
        innerFunction);
    // Only the output rate and the model source are passed on; the other inner fields keep what
    // default construction gives them.
    NoiseCancellation::Configuration inner;
    inner.outputSampleRate = configuration.outputSampleRate;
    inner.modelPath = configuration.ncModelPath;
    inner.modelBlob = configuration.ncModelBlob;
    inner.modelBlobSize = configuration.ncModelBlobSize;
    innerProcessor = std::make_shared<NoiseCancellation::Processor<T, Handler>>(descriptor, inner, innerSupplier,
                                                                                std::move(handler));
}

template <typename T, typename Handler>
Processor<T, Handler>::~Processor() {
    // Drops this object's references in this order: inner processor, then detector, then supplier,
    // so the components holding callbacks into this object go before the supplier that the
    // detector callback reads.
    innerProcessor.reset();
    ringtoneDetector.reset();
    supplier.reset();
}

template <typename T, typename Handler>
void Processor<T, Handler>::onRingtoneProbability(float probability) {
    // Strictly above: with threshold 0.5, a probability of 0.5 leaves bypass at 0 and 0.51 sets it
    // to 1.
    current.bypass = probability > threshold ? 1 : 0;
    current.noiseSuppressionLevel = (*supplier)().noiseSuppressionLevel;
}

template <typename T, typename Handler>
void Processor<T, Handler>::shutdown() {
    ringtoneDetector->shutdown();
    innerProcessor->shutdown();
}

template <typename T, typename Handler>
void Processor<T, Handler>::updateStreamDescriptor(const StreamDescriptor& newDescriptor) {
    ringtoneDetector->updateStreamDescriptor(newDescriptor);
    innerProcessor->updateStreamDescriptor(newDescriptor);
}

template <typename T, typename Handler>
void Processor<T, Handler>::process(const std::vector<T>& frame) {
    // The detector runs first, so that any probability it reports for this frame is in current
    // before the inner processor reads it.
    ringtoneDetector->process(frame);
    const RtPerFrameConfiguration flags = (*supplier)();
    current.skipStats = flags.skipStats;
    current.outputEnergyCheck = flags.outputEnergyCheck;
    current.flushStats = flags.flushStats;
    innerProcessor->process(frame);
}

template class Processor<short>;
template class Processor<float>;

}  // namespace MURMO::Audio::RTExclusiveNC
