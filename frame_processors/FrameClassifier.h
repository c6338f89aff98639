#pragma once

#include "dsp/DFT.h"
#include "frame_processors/FrameClassifierConfig.h"
#include "frame_processors/LinearBuffer.h"
#include "frame_processors/LoudnessRescaler.h"
#include "include/FrameSizes.h"
#include "inference-engine/IExecutableNetwork.h"
#include "mlops/MurmoBlas.h"

#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace MURMO::Audio {

// Turns working-rate audio into one probability per hop: log band powers of
// a windowed analysis frame, a normalised history of the last frames, and a
// network run on them.
class FrameClassifier {
public:
    // Loads the network through the inference engine. Throws
    // ZvoInvalidParameterException for an inconsistent configuration (see
    // below), and what InferenceEngine::loadNetwork throws.
    FrameClassifier(const NoiseCancellation::FrameSizes& frameSizes, const FrameClassifierConfig& config,
                    const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& inferenceConfig);

    // Runs on the given network. Throws ZvoInvalidParameterException
    // "FrameClassifier: ..." when the hop is not positive, the analysis frame
    // is longer than two hops, a stream frame does not fit the sample buffer,
    // the bin range or band reduction does not fit the spectrum, the
    // normalisation weights do not match the features, or counts are absurd.
    FrameClassifier(const NoiseCancellation::FrameSizes& frameSizes, const FrameClassifierConfig& config,
                    std::shared_ptr<INFER::IExecutableNetwork> network);

    // Classifies every whole hop of the buffered samples; the frame serves
    // as scratch. Returns the probability of the last hop so far (0 before
    // the first hop).
    std::optional<float> process(std::vector<float>& frame);

    // Features and inference for the N samples at `samples`.
    std::optional<float> classify(const float* samples, std::vector<float>& scratch);
    void computeFeatures(const float* samples, std::vector<float>& scratch);
    std::optional<float> infer(std::vector<float>& scratch);

    bool exceedsSkipThreshold(const std::vector<float>& frame) const;

private:
    std::shared_ptr<BLAS::MurmoBlas> blas;
    FrameClassifierConfig config;
    std::size_t N;
    std::size_t featureCount;  // bands per analysis frame
    bool skip = false;
    NoiseCancellation::LinearBuffer sampleBuffer;
    std::vector<float> window;
    DSP::DFT dft;
    NoiseCancellation::LoudnessRescaler loudness;
    std::vector<std::complex<float>> spectrum;
    NoiseCancellation::LinearBuffer featureHistory;
    std::optional<float> lastResult = 0.0f;
    std::shared_ptr<INFER::IExecutableNetwork> network;
    // The input's shape for each hop, kept so that a hop allocates nothing.
    std::vector<std::int64_t> inputShape{1, 0};
};

}  // namespace MURMO::Audio
