#pragma once

#include "dsp/DFT.h"
#include "frame_processors/classic/BackgroundSpeakerGate.h"
#include "frame_processors/classic/EnergyThresholdCut.h"
#include "frame_processors/LinearBuffer.h"
#include "frame_processors/LoudnessRescaler.h"
#include "frame_processors/NvStatsCalculator.h"
#include "frame_processors/classic/CleaningNetwork.h"
#include "frame_processors/classic/NcFpConfig.h"
#include "frame_processors/classic/NetworkLoader.h"
#include "frame_processors/classic/SpeechDetector.h"
#include "frame_processors/classic/VoiceActivityGate.h"
#include "include/FrameSizes.h"
#include "include/PerFrameConfiguration.h"
#include "inference-engine/ExecutableNetworkConfiguration.h"
#include "inference-engine/IExecutableNetwork.h"
#include "mlops/MurmoBlas.h"

#include <complex>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// The classic cleaning pipeline at the working rate: 2-hop analysis frames
// under a Vorbis window, log band energies of the last frameCount frames,
// one gain per band from the cleaning network, the gains shaped into a mask
// over the bins and blended toward 1 by the suppression level, then
// overlap-add behind a fixed start delay. Optionally gated by a
// voice-activity detector or watched by a speech detector on the removed
// signal; feeds the stream's voice and noise statistics.
class MainCleaner {
public:
    using NetworkLoader = NoiseCancellation::NetworkLoader;

    // InferenceEngine::loadNetwork.
    static std::shared_ptr<INFER::IExecutableNetwork> loadNetwork(
        const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& config);

    // Loads the networks through loader (the VAD and CSD configurations are
    // used only when their detector is enabled). A startDelaySamples too short
    // for the stream frame (0 for pairs without a known delay) is raised to
    // the least delay at which no call reads unfinished output. Throws
    // ZvoInvalidConfigurationException "MainCleaner: ..." when the sizes of the
    // configuration or the frame sizes do not fit together, and what the
    // network loading, the cleaning network's checks (CleaningNetwork), the
    // helpers and the detectors' classifiers throw.
    MainCleaner(const FrameSizes& frameSizes, const NcFpConfig& config,
                const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& ncInferConfig,
                const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& vadInferConfig,
                const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& csdInferConfig,
                const NetworkLoader& loader = loadNetwork);

    // One stream frame at the working rate (workingSamplesPerInputFrame
    // samples, asserted) in, as many cleaned samples written into out (its
    // storage reused); false, out untouched, when a stage yields no frame.
    // Throws what the network runs throw, and std::bad_optional_access when
    // the speech detector yields no probability.
    bool process(const std::vector<float>& frame, std::vector<float>& out);

    // Written by the processor before each call.
    PerFrameConfiguration perFrameConfiguration{0, 0, 0, 0, 100.0f};

    NvStats::NvStatsCalculator& statsCalculator() { return *stats; }

    // One hop's stages.
    bool calcFeatures(const float* frameStart, std::vector<float>& out);
    bool infer(std::vector<float>& out);
    bool synthesize(std::vector<float>& out);

private:
    void stackFeatures(std::vector<float>& out);
    void overlapAdd(const std::vector<float>& out);

    // Detectors and statistics feed.
    bool vadGate(std::vector<float>& out);
    void statsEnergies(const std::vector<float>& mask);
    void speechDetectorStep();
    void statsStartStep();
    void statsHopStep();
    void statsEndStep();
    bool statsOn() const { return perFrameConfiguration.skipStats == 0; }

    NcFpConfig config;
    FrameSizes frameSizes;
    std::size_t frameSamples;
    std::size_t step;
    std::size_t bins;
    std::size_t bands;
    std::size_t featureCount;
    std::size_t startDelay;
    bool skipFrameActive = false;
    bool frozen = false;
    LinearBuffer inputBuffer;
    LinearBuffer outputBuffer;
    std::size_t outputSamples;
    std::vector<float> window;
    EnergyThresholdCut energyCut;
    bool energyCutEnabled;
    DSP::DFT dft;
    std::size_t filterRangeStart;
    std::size_t filterRangeEnd;
    LoudnessRescaler loudness;
    std::unique_ptr<CleaningNetwork> network;
    std::size_t coefficientNumber;
    float smoothCoef;
    BackgroundSpeakerGate speakerGate;
    std::vector<std::complex<float>> spectrum;
    LinearBuffer featureHistory;
    bool historyPrimed = false;
    std::vector<float> savedMask;
    std::shared_ptr<BLAS::MurmoBlas> blas;

    // Per-hop scratch, sized at construction.
    std::vector<float> work;
    std::vector<std::complex<float>> maskedSpectrum;

    // The detectors the configuration enables, at most one.
    std::optional<VoiceActivityGate> voiceActivityGate;
    std::optional<SpeechDetector> speechDetector;

    std::unique_ptr<NvStats::NvStatsCalculator> stats;
    std::size_t statsHops = 0;
};

}  // namespace MURMO::Audio::NoiseCancellation
