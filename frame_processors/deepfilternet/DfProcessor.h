#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "frame_processors/LinearBuffer.h"
#include "frame_processors/NvStatsCalculator.h"
#include "frame_processors/Resampler.h"
#include "frame_processors/deepfilternet/DfParams.h"
#include "frame_processors/deepfilternet/DfPostprocessor.h"
#include "frame_processors/deepfilternet/DfPreprocessor.h"
#include "include/PerFrameConfiguration.h"
#include "include/ProcessorConfiguration.h"
#include "include/StreamDescriptor.h"
#include "inference-engine/IExecutableNetwork.h"

namespace MURMO::Audio::NoiseCancellation {

// The DeepFilterNet pipeline: stream frames (float samples in 16-bit scale)
// in, cleaned frames of the same length and rate out, delayed by a fixed
// start delay. Inside it works at the container's working rate on analysis
// frames of twice the hop: features, one graph-runtime run whose recurrent
// state it carries from outputs to inputs, gain mask and deep filter,
// overlap-add. Alongside it measures per hop the energies of the fully
// cleaned signal and of what the cleaning removed, for the statistics.
//
// All buffers are made at construction. A frame that fails after it started
// changing the pipeline (a failed network run, say) makes the next frame
// restart it as if new: start delay, recurrent state from zeros. A frame of
// the wrong length changes nothing and the next frame is processed normally.
class DfProcessor {
public:
    // The network's two results of one run.
    struct NetworkOutput {
        // dfOrder x numFreqs deep-filter coefficients, oldest frame first.
        std::vector<std::complex<float>> coefficients;
        // One gain per spectrum bin.
        std::vector<float> mask;
    };

    // Throws ZvoInvalidConfigurationException for an unacceptable stream, an
    // output rate other than the stream rate, or working values the pipeline
    // cannot run (a working rate above 96000 Hz, an analysis frame that is
    // not twice the hop, a start delay below one hop); the loader's
    // exceptions (ZvoFileReadFailureException and the container reader's);
    // ZvoModelLoadingException when the network cannot be loaded or does not
    // have the inputs and outputs the pipeline needs; the graph runtime's own
    // exceptions unchanged; the preprocessor's and postprocessor's
    // ZvoInvalidParameterException for parameters they refuse.
    DfProcessor(const StreamDescriptor& descriptor, const Configuration& configuration);
    DfProcessor(const DfProcessor&) = delete;
    DfProcessor& operator=(const DfProcessor&) = delete;

    // One stream frame in, one cleaned stream frame written into out (its
    // storage reused). Throws ZvoInvalidParameterException
    // "DfProcessor::process(): Invalid frame size." (nothing changed), and
    // the resamplers', the network's and the stages' exceptions, after which
    // the next frame restarts the pipeline.
    void process(const std::vector<float>& frame, const PerFrameConfiguration& config, std::vector<float>& out);

    NvStats::StatsSnapshot getStatsSnapshot() const { return statsCalculator->snapshot(); }

    // One network run on the two feature vectors; the states go from zeros on
    // the first run and from the previous run's outputs afterwards. The
    // result stays valid until the next run. Throws
    // ZvoInvalidParameterException for features of the wrong size,
    // ZvoRuntimeErrorException when the network returns a mask or
    // coefficients of the wrong size or type, the assertion "DfProcessor::infer():
    // input tensor size must be equal to output tensor size" for a state
    // output of the wrong size, and the graph runtime's exceptions.
    NetworkOutput& infer(const std::vector<float>& logPower, const std::vector<float>& complexFeatures);

private:
    void readAndInitParams(const Configuration& configuration);
    void initProcessor();
    void initInferEngine();
    void primeBuffers();
    void restart();
    void checkNetwork();
    void appendInput(const std::vector<float>& frame);
    void processHop(const PerFrameConfiguration& config);

    DfPreprocessorParams preprocessorParams;
    DfPostprocessorParams postprocessorParams;
    std::uint64_t streamSampleRate = 0;
    std::uint64_t streamFrameDuration = 0;
    std::uint64_t streamFrameLength = 0;
    std::uint64_t workingSampleRate = 0;
    std::uint64_t workingFrameDuration = 0;
    std::uint64_t workingFrameLength = 0;
    std::uint64_t workingSamplesPerStreamFrame = 0;
    std::uint64_t hop = 0;
    std::uint64_t outputDelay = 0;
    std::shared_ptr<INFER::ExecutableNetworkConfiguration> networkConfig;
    std::unique_ptr<DfPreprocessor> preprocessor;
    std::unique_ptr<DfPostprocessor> postprocessor;
    std::unique_ptr<Resampler> inputResampler;
    std::unique_ptr<Resampler> outputResampler;
    std::unique_ptr<LinearBuffer> inputBuffer;
    std::unique_ptr<LinearBuffer> outputBuffer;
    std::unique_ptr<LinearBuffer> energyBuffer;
    std::shared_ptr<INFER::IExecutableNetwork> network;
    std::shared_ptr<NvStats::NvStatsCalculator> statsCalculator;
    bool firstInference = true;
    // Set while a frame runs; still set when the last frame failed half-way.
    bool interrupted = false;
    std::vector<float> analysisFrame;
    std::vector<float> workingInput;
    std::vector<float> workingResult;
    NetworkOutput networkOutput;
};

}  // namespace MURMO::Audio::NoiseCancellation
