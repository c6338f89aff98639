#pragma once

#include "dsp/DFT.h"
#include "frame_processors/FrameClassifier.h"
#include "frame_processors/Resampler.h"
#include "frame_processors/classic/NcFpConfig.h"
#include "frame_processors/classic/NetworkLoader.h"
#include "include/FrameSizes.h"
#include "mlops/MurmoBlas.h"

#include <complex>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace MURMO::Audio::NoiseCancellation {

// Watches what the classic pipeline removes for speech: each hop the removed
// share of the spectrum (1 - gain, raised to rmPower) is turned back into
// samples at the detector's rate, overlap-added, and every whole analysis
// frame is classified.
class SpeechDetector {
public:
    // cleanerSizes are the cleaner's frame sizes and cleanerRange its bin
    // range. Loads the network through loader. Throws
    // ZvoInvalidConfigurationException "MainCleaner: ..." when a resampled
    // analysis frame is not two detector steps or the detector's analysis
    // frame is longer, and what the loader and the classifier throw.
    SpeechDetector(const NcDetectorConfig& config, const FrameSizes& cleanerSizes, const NcRescaleRange& cleanerRange,
                   const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& inferConfig,
                   const NetworkLoader& loader);

    // Keeps the removed share of the hop's gains, spread over the bins.
    void takeGains(const std::vector<float>& gains);
    // Raises the kept share to rmPower.
    void raiseMask();
    // The removed signal of the hop's spectrum through dft; from the second
    // hop on, the probability of speech in it. Throws what the network's run
    // throws, and std::bad_optional_access when the classifier yields none.
    std::optional<float> step(const std::vector<std::complex<float>>& spectrum, DSP::DFT& dft);

private:
    SpeechDetector(const NcDetectorConfig& config, const FrameSizes& cleanerSizes, const FrameSizes& sizes,
                   const NcRescaleRange& cleanerRange,
                   const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& inferConfig,
                   const NetworkLoader& loader);

    float rmPower;
    std::size_t filterRangeStart;
    std::size_t filterRangeEnd;
    std::size_t coefficientNumber;
    std::size_t hop;
    Resampler resampler;
    bool resampling;
    FrameClassifier classifier;
    std::shared_ptr<BLAS::MurmoBlas> blas;
    std::vector<float> window;
    std::vector<float> overlap;  // two detector steps
    bool overlapFilled = false;
    std::vector<float> mask;
    std::vector<std::complex<float>> maskedSpectrum;
    std::vector<float> residual;
    std::vector<float> windowed;
    std::vector<float> scratch;
    std::vector<float> resampled;
};

}  // namespace MURMO::Audio::NoiseCancellation
