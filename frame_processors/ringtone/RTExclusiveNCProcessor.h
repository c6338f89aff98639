#pragma once

#include "frame_processors/NoiseCancellationProcessor.h"
#include "frame_processors/ringtone/RingtoneDetectionProcessor.h"
#include "include/FrameProcessor.h"
#include "include/FrameResult.h"
#include "include/PerFrameConfiguration.h"
#include "include/ProcessorConfiguration.h"
#include "include/RtPerFrameConfiguration.h"
#include "include/StreamDescriptor.h"

#include <memory>
#include <vector>

namespace MURMO::Audio::RTExclusiveNC {

// Lets a ringtone through uncleaned: each frame first goes to ringtone
// detection, then to an inner noise-cancellation processor whose bypass is
// on while the ringtone probability is above the threshold.
template <typename T, typename Handler = NoiseCancellation::ResultHandlerWithStats<T>>
class Processor : public FrameProcessorWithStreamDescriptor<T, StreamDescriptor> {
public:
    // Throws std::invalid_argument "RTExclusiveNC::Processor: Null supplier"
    // without a supplier, and what the ringtone detector and the inner
    // processor throw.
    Processor(const StreamDescriptor& descriptor, const Configuration& configuration,
              std::shared_ptr<PerFrameConfigurationSupplier> supplier, std::shared_ptr<Handler> handler);
    ~Processor() override;

    void reset() override {}
    void shutdown() override;
    void updateStreamDescriptor(const StreamDescriptor& newDescriptor) override;

    // Throws what the detector and the inner processor throw.
    void process(const std::vector<T>& frame) override;

private:
    void onRingtoneProbability(float probability);

    std::shared_ptr<PerFrameConfigurationSupplier> supplier;
    NoiseCancellation::PerFrameConfiguration current{0, 0, 0, 0, 100.0f};
    float threshold;
    std::shared_ptr<RingtoneDetection::Processor<T>> ringtoneDetector;
    std::shared_ptr<NoiseCancellation::Processor<T, Handler>> innerProcessor;
};

extern template class Processor<short>;
extern template class Processor<float>;

}  // namespace MURMO::Audio::RTExclusiveNC
