/*
 * Runs the classic noise-cancelling pipeline on one stream. Each process call appends a stream
 * frame to the input buffer, and each time two steps are buffered it runs one hop. A hop windows a
 * two-step frame, builds stacked log-band features and gets per-band gains from the cleaning
 * network. It then shapes those gains into a per-bin mask, masks the spectrum, inverts and windows
 * the result and overlap-adds it into the output buffer. The constructor validates the
 * configuration and primes all three buffers with zeros.
 */
#include "frame_processors/classic/MainCleaner.h"

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "dsp/WindowFunctions.h"
#include "frame_processors/classic/MaskShaping.h"
#include "frame_processors/classic/OutputShaping.h"
#include "frame_processors/SpectralFeatures.h"
#include "inference-engine/factory/InferenceEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>
#include <string>

namespace MURMO::Audio::NoiseCancellation {

namespace {

constexpr std::int32_t kMaxStep = 1 << 14;
constexpr std::int32_t kMaxCompressRate = 16;
constexpr std::int32_t kMaxFrameCount = 64;
constexpr std::uint64_t kMaxSampleRate = 1'000'000;
constexpr float kMaxRunFrameCount = 1 << 20;
// Suppression levels at or above this value count as full, so a level of 100 leaves the mask
// unchanged.
constexpr float kFullLevel = 99.99999f;

[[noreturn]] void refuse(const std::string& reason) {
    throw COMMON::ZvoInvalidConfigurationException("MainCleaner: " + reason);
}

std::size_t checkedStep(const NcFpConfig& config, const FrameSizes& sizes) {
    if (config.step <= 0 || config.step > kMaxStep) refuse("invalid step");
    const auto step = static_cast<std::size_t>(config.step);
    // The hop is one step and frames overlap by half, which overlapAdd relies on.
    if (sizes.workingFrameSamples != 2 * step) refuse("the analysis frame must be exactly two steps");
    if (sizes.workingSampleRate == 0 || sizes.workingSampleRate > kMaxSampleRate) refuse("invalid working sample rate");
    // A duration above 4000 ms would also make the energy cut's long history, 4000 / duration
    // frames, empty.
    if (sizes.workingFrameDurationMs == 0 || sizes.workingFrameDurationMs > 4000) {
        refuse("invalid working frame duration");
    }
    // After each process call fewer than two steps stay buffered, so adding at most eight more
    // keeps the input within its ten steps.
    if (sizes.workingSamplesPerInputFrame == 0 || sizes.workingSamplesPerInputFrame > 8 * step) {
        refuse("the stream frame does not fit the input buffer");
    }
    return step;
}

// Number of bands the features and gains have; checks the bin range.
std::size_t checkedBandCount(const NcFpConfig& config, std::size_t bins) {
    const NcRescaleRange& range = config.rescaleRange;
    if (config.compressRate < 0 || config.compressRate > kMaxCompressRate) refuse("invalid compressRate");
    if (range.filterRangeStart >= range.filterRangeEnd || range.filterRangeEnd > bins) {
        refuse("invalid filter range");
    }
    const std::uint64_t used = range.filterRangeEnd - range.filterRangeStart;
    const std::uint64_t groups = std::uint64_t{2} << config.compressRate;
    // vectorSizeReducer asserts this divisibility, and refusing here reports it as a configuration
    // error instead.
    if (used % groups != 0) refuse("the filter range does not fit compressRate");
    if (range.coefficientNumber < 0 || static_cast<std::size_t>(range.coefficientNumber) != bins) {
        refuse("coefficientNumber must equal the spectrum's bin count");
    }
    if (config.frameCount <= 0 || config.frameCount > kMaxFrameCount) refuse("invalid frameCount");
    // This matches the count vectorSizeReducer produces. For example, 480 used bins at
    // compressRate 3 give 5 * 480 / 16 = 150 bands.
    const auto bands = static_cast<std::size_t>((static_cast<std::uint64_t>(config.compressRate) + 2) * used / groups);
    if (config.normalizationParams.weightMu.size() != bands || config.normalizationParams.weightSd.size() != bands) {
        refuse("weight_MU and weight_SD must hold one value per band");
    }
    return bands;
}

// Zeros in front of the output so that no call reads past the samples whose
// two frames are both added: two steps less what stream frames leave over.
std::size_t checkedStartDelay(const FrameSizes& sizes, std::size_t step) {
    // For example, step 480 with 160-sample stream frames gives gcd 160, so the delay is at least
    // 800 samples. With 480-sample frames it is 480.
    const std::size_t minimum = 2 * step - std::gcd(sizes.workingSamplesPerInputFrame, step);
    const std::size_t delay = std::max<std::size_t>(sizes.startDelaySamples, minimum);
    if (delay + sizes.workingSamplesPerInputFrame + 2 * step > 10 * step) {
        refuse("the start delay does not fit the output buffer");
    }
    return delay;
}

std::size_t checkedRunFrameCount(const NcFpConfig& config) {
    const float count = config.backgroundSpeakerFix.runFrameCount;
    // The test is written as a negated range so that NaN is refused too. A value of 0 passes here,
    // but the speaker gate's constructor refuses it.
    if (!(count >= 0.0f && count <= kMaxRunFrameCount)) refuse("invalid runFrameCount");
    return static_cast<std::size_t>(count);
}

std::size_t checkedRunMinLen(const NcFpConfig& config) {
    // The value is checked before the cast so that a negative number cannot wrap to a huge length.
    if (config.backgroundSpeakerFix.runMinLen < 0) refuse("invalid runMinLen");
    return static_cast<std::size_t>(config.backgroundSpeakerFix.runMinLen);
}

std::vector<float> vorbisWindow(std::size_t size) {
    std::vector<float> window(size);
    DSP::generateVorbisWindowVector(window);
    return window;
}

}  // namespace

std::shared_ptr<INFER::IExecutableNetwork> MainCleaner::loadNetwork(
    const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& config) {
    return INFER::InferenceEngine::getInstance().loadNetwork(config);
}

// The initializers read step, bins, bands, featureCount and window, so those members must be
// declared before the ones that use them. A refusing helper throws before later members are built.
// For example, 20 ms frames give the energy cut a 200-frame long history, and 48000 Hz with step
// 480 gives the loudness tracker 300 hops.
MainCleaner::MainCleaner(const FrameSizes& frameSizes, const NcFpConfig& config,
                         const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& ncInferConfig,
                         const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& vadInferConfig,
                         const std::shared_ptr<INFER::ExecutableNetworkConfiguration>& csdInferConfig,
                         const NetworkLoader& loader)
    : config(config),
      frameSizes(frameSizes),
      frameSamples(frameSizes.workingFrameSamples),
      step(checkedStep(config, frameSizes)),
      bins(frameSamples / 2 + 1),
      bands(checkedBandCount(config, bins)),
      featureCount(bands * static_cast<std::size_t>(config.frameCount)),
      startDelay(checkedStartDelay(frameSizes, step)),
      inputBuffer(10 * step),
      outputBuffer(10 * step),
      outputSamples(frameSizes.workingSamplesPerInputFrame),
      window(vorbisWindow(frameSamples)),
      energyCut(10, 4000 / frameSizes.workingFrameDurationMs, config.energyThresholdCut.cutRefEn),
      energyCutEnabled(config.energyThresholdCut.enable),
      dft(frameSamples, 1),
      filterRangeStart(config.rescaleRange.filterRangeStart),
      filterRangeEnd(config.rescaleRange.filterRangeEnd),
      loudness(3 * frameSizes.workingSampleRate / step, config.rescaleRange.en,
               static_cast<double>(config.rescaleRange.ampl) * config.rescaleRange.ampl,
               config.freeze.freezeHighEnThr, config.freeze.freezeLowEnThr),
      coefficientNumber(bins),
      smoothCoef(config.smoothCoef),
      speakerGate(config.backgroundSpeakerFix.cutStartDB, config.backgroundSpeakerFix.cutEndDB,
                  checkedRunFrameCount(config), checkedRunMinLen(config), config.backgroundSpeakerFix.utteranceLen,
                  config.backgroundSpeakerFix.varWindMode, frameSizes.workingFrameDurationMs, window),
      spectrum(bins),
      featureHistory((5 * static_cast<std::size_t>(config.frameCount) + 5) * (filterRangeEnd - filterRangeStart)),
      blas(BLAS::MurmoBlas::create()) {
    // Both vectors hold a windowed frame and the stacked features in turn, so reserving the larger
    // of the two avoids a reallocation on each hop.
    work.reserve(std::max(frameSamples, featureCount));
    savedMask.reserve(std::max(frameSamples, featureCount));
    maskedSpectrum.resize(bins);

    // The network's input is every band of frameCount stacked frames, and it returns one gain per
    // band.
    network = std::make_unique<CleaningNetwork>(loader(ncInferConfig), featureCount, bands);
    if (config.vadEnabled) voiceActivityGate.emplace(config.vad, frameSizes, vadInferConfig, loader);
    if (config.csdEnabled) {
        speechDetector.emplace(config.csd, frameSizes, config.rescaleRange, csdInferConfig, loader);
    }

    // One step of zeros ahead of the first frame starts the first analysis frame half in silence,
    // so every input sample falls in two frames.
    inputBuffer.appendZeros(step);
    outputBuffer.appendZeros(startDelay);
    // The featureCount zeros give stackFeatures a full history to consume from on its first call.
    featureHistory.appendZeros(featureCount);

    stats = std::make_unique<NvStats::NvStatsCalculator>(frameSizes.inputFrameDurationMs);
}

bool MainCleaner::process(const std::vector<float>& frame, std::vector<float>& out) {
    MURMO_ASSERT(frame.size() == outputSamples, "Invalid frame size.");
    const auto [smallest, largest] = std::minmax_element(frame.begin(), frame.end());
    // checkedStep guarantees a nonempty frame, so the minmax dereferences are valid. The flag
    // holds for every hop of this call.
    skipFrameActive = config.skipFrame.skip && std::max(std::fabs(*largest), std::fabs(*smallest)) >
                                                   config.skipFrame.threshold;
    inputBuffer.append(frame);
    if (voiceActivityGate) voiceActivityGate->append(frame);
    statsStartStep();

    // Each pass is one hop: it takes a two-step frame from the front of the input and then
    // consumes one step.
    while (inputBuffer.size() >= 2 * step) {
        work.clear();
        if (vadGate(work)) {
            calcFeatures(inputBuffer.readData(), work);
            if (!infer(work) || !synthesize(work)) return false;
        }
        statsHopStep();
        inputBuffer.consume(step);
        overlapAdd(work);
    }

    // As many samples leave as came in, so the lag between input and output stays fixed.
    out.assign(outputBuffer.readData(), outputBuffer.readData() + outputSamples);
    outputBuffer.consume(outputSamples);
    statsEndStep();
    return true;
}

void MainCleaner::overlapAdd(const std::vector<float>& out) {
    MURMO_ASSERT(out.size() == 2 * step, "Invalid frame size.");
    outputBuffer.appendZeros(step);
    // The new frame's first half is added onto the previous frame's second half, and its second
    // half onto the fresh zeros.
    float* target = outputBuffer.readData() + outputBuffer.size() - 2 * step;
    for (std::size_t i = 0; i < out.size(); ++i) target[i] += out[i];
}

bool MainCleaner::calcFeatures(const float* frameStart, std::vector<float>& out) {
    frozen = false;
    const std::span<const float> raw(frameStart, frameSamples);
    out.assign(raw.begin(), raw.end());
    blas->vectorMultVector(out, window, out);
    // The energy cut sees the windowed frame, before any rescaling.
    if (energyCutEnabled) energyCut.update(out);
    dft.computeForward(out, spectrum);

    // Freezing is on only when both thresholds are positive. A frozen hop passes bands zeros on as
    // its gains and leaves the feature history unchanged.
    if (config.freeze.freezeHighEnThr > 0.0f && config.freeze.freezeLowEnThr > 0.0f) {
        frozen = loudness.isFrozen(raw);
        if (frozen) {
            out.assign(bands, 0.0f);
            return true;
        }
    }
    float gain = 1.0f;
    if (config.rescaleRange.rescale) {
        const float energy = loudness.averageEnergy(raw);
        // The gain makes the frame's average energy map to ampl squared. For example, ampl 1000
        // with energy 10^4 gives a gain of 10. Energies at or below 1e-6 keep a gain of 1.
        if (energy > 1e-6f) gain = config.rescaleRange.ampl / std::sqrt(energy);
    }
    calcRescaleAbsAndFiltr(spectrum, out, gain, filterRangeStart, filterRangeEnd);
    vectorSizeReducer(out, static_cast<std::size_t>(config.compressRate));
    calcLog(out, config.lpsEps);
    stackFeatures(out);
    return true;
}

void MainCleaner::stackFeatures(std::vector<float>& out) {
    featureHistory.consume(bands);
    // On the first call the older frames are filled with log(lpsEps), the feature a silent band
    // gets, instead of zeros. For example, frameCount 3 and 150 bands drop 150 and then 300 zeros,
    // and add 300 such values before the current 150.
    if (!historyPrimed) {
        const std::size_t older = bands * (static_cast<std::size_t>(config.frameCount) - 1);
        featureHistory.consume(older);
        featureHistory.append(std::vector<float>(older, std::log(config.lpsEps)));
        historyPrimed = true;
    }
    featureHistory.append(out);
    calcMinusMuDivSd(out, featureHistory, config.normalizationParams.weightMu, config.normalizationParams.weightSd);
}

bool MainCleaner::infer(std::vector<float>& out) {
    if (frozen) return true;
    // A frame whose peak is over the skip threshold bypasses the network with a gain of 1 in every
    // band.
    if (skipFrameActive) {
        out.assign(bands, 1.0f);
        return true;
    }
    // Features and gains share out; CleaningNetwork copies the input before it writes the output.
    network->run(out, out);
    return true;
}

bool MainCleaner::synthesize(std::vector<float>& out) {
    const auto compressRate = static_cast<std::size_t>(config.compressRate);
    vectorSizeEnlarger(out, compressRate);
    if (speechDetector && statsOn()) speechDetector->takeGains(out);
    calcRmAddNulls(out, filterRangeStart, filterRangeEnd, coefficientNumber);
    if (config.smoothRmModify) {
        calcRmModify(1, 3, 0.05, out);
    } else {
        calcRmPow(out, 2, 0, 0);
    }
    flattenDcLobe(out, kDcLobeBins);
    if (speechDetector && statsOn()) speechDetector->raiseMask();
    if (config.highFreqSmooth) calcRmPow(out, 2, out.size() / 2, 0);
    // The first hop has no mask to smooth against.
    if (smoothCoef != 1.0f && savedMask.size() == coefficientNumber) {
        calcRmSmooth(savedMask, out, coefficientNumber, smoothCoef);
    }
    // The swap keeps this mask for the next hop and leaves out with storage that the inverse
    // transform overwrites.
    savedMask.swap(out);
    // mask aliases savedMask, so the threshold, energy cut and level blend below also change the
    // mask the next hop smooths against.
    std::vector<float>& mask = savedMask;

    if (config.enableRmThreshold) applyRmThreshold(mask, config.rmThreshold);
    if (energyCutEnabled) energyCut.apply(mask);
    if (statsOn()) statsEnergies(mask);

    const float level = perFrameConfiguration.noiseSuppressionLevel;
    if (level < kFullLevel) {
        // This blends the mask toward 1. Level 50 turns a mask value of 0.2 into 0.1 + 0.5 = 0.6,
        // and level 0 gives 1 everywhere.
        for (float& m : mask) m = m * level / 100.0f + (100.0f - level) / 100.0f;
    }
    if (perFrameConfiguration.bypass) {
        // In bypass the unmasked spectrum is inverted, so the mask is computed but not applied.
        dft.computeBackward(spectrum, out);
    } else {
        blas->vectorMultVector(spectrum, mask, maskedSpectrum);
        dft.computeBackward(maskedSpectrum, out);
    }
    if (perFrameConfiguration.outputEnergyCheck) speakerGate.process(out);
    if (config.volumeUp.apply) applyVolumeUp(out, config.volumeUp.perc);
    // This is the second application of the Vorbis window. Windowing at both analysis and
    // synthesis lets the overlapped halves sum back to the input level.
    blas->vectorMultVector(out, window, out);
    if (speechDetector && statsOn()) speechDetectorStep();
    if (config.clipFix.apply) applyClipFix(out, config.clipFix.point);
    return true;
}

}  // namespace MURMO::Audio::NoiseCancellation
