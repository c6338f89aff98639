#pragma once

#include "frame_processors/NvStatsCalculator.h"
#include "frame_processors/Resampler.h"
#include "include/FrameProcessor.h"
#include "include/FrameResult.h"
#include "include/FrameSizes.h"
#include "include/PerFrameConfiguration.h"
#include "include/ProcessorConfiguration.h"
#include "include/StreamDescriptor.h"

#include <memory>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

class MainCleaner;
class DfProcessor;

// Cleans one stream: the DeepFilterNet pipeline when the container's
// frame-processor entry sets "isDeepFilterNet", the classic pipeline
// otherwise, with the sample conversions and, for the classic pipeline, the
// resampling around it. Every frame's result goes to the handler.
template <typename T, typename Handler = ResultHandlerWithStats<T>>
class Processor : public FrameProcessorWithStreamDescriptor<T, StreamDescriptor> {
public:
    // Loads the model. Throws what the container reader, the configuration
    // loaders, MainCleaner, DfProcessor and Resampler throw.
    Processor(const StreamDescriptor& descriptor, const Configuration& configuration,
              std::shared_ptr<PerFrameConfigurationSupplier> supplier, std::shared_ptr<Handler> handler);
    ~Processor() override;

    void reset() override {}
    void shutdown() override {}
    void updateStreamDescriptor(const StreamDescriptor&) override {}

    // Throws ZvoInvalidParameterException "ERROR input dataSize or output
    // dataSize is wrong \n input size must be N" for a classic frame of the
    // wrong length, std::bad_optional_access when the classic pipeline yields
    // no frame, and what the pipelines throw. The handler is not called then.
    void process(const std::vector<T>& frame) override;

    // Whether the container's manifest selects the DeepFilterNet pipeline;
    // throws what the container reader throws for an unreadable container.
    static bool isDeepFilterNetModel(const Configuration& configuration);

    // Levels truncated (NaN and values outside 0..100 clamped), the frame
    // class from the speech probability, and the published times.
    static void fillResultStats(FrameResult<T>& value, const NvStats::StatsSnapshot& snapshot);

private:
    void processDeepFilterNet(const std::vector<T>& frame, const PerFrameConfiguration& config);
    void processClassic(const std::vector<T>& frame, const PerFrameConfiguration& config);
    void clearResultStats();

    std::shared_ptr<Handler> handler;
    std::shared_ptr<PerFrameConfigurationSupplier> supplier;
    FrameSizes frameSizes;
    std::unique_ptr<MainCleaner> mainCleaner;
    std::unique_ptr<Resampler> inputResampler;
    std::unique_ptr<Resampler> outputResampler;
    bool isDeepFilterNet = false;
    std::unique_ptr<DfProcessor> dfProcessor;
    // Reused frame buffers: the conversion, the working-rate frame and the
    // cleaned frame.
    std::vector<float> working;
    std::vector<float> resampled;
    std::vector<float> cleaned;
    FrameResult<T> result;  // reused result record
};

extern template class Processor<short>;
extern template class Processor<float>;

}  // namespace MURMO::Audio::NoiseCancellation
