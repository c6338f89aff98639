/*
 * Runs the optional voice-activity gate and feeds the stream's voice, noise and speech-probability
 * statistics from the cleaner's hops. statsStartStep clears the per-call values and hop count,
 * statsHopStep accumulates one hop and counts it, and statsEndStep turns the accumulated
 * probability into a value and hands everything to update. Energies are mean squares scaled to
 * 16-bit full scale, and every stats step does nothing while perFrameConfiguration.skipStats is
 * nonzero.
 */
#include "frame_processors/classic/MainCleaner.h"

#include "frame_processors/MeanSquare.h"

#include <span>

namespace MURMO::Audio::NoiseCancellation {

namespace {

// Dividing a mean square by this gives energy relative to full scale: samples at ±32768 throughout
// give 1.0.
constexpr double kFullScaleSquared = 32768.0 * 32768.0;

}  // namespace

// Passes (returns true) when there is no gate or it reports voice; otherwise the hop's output is 2
// * step zeros, voice energy is 0, and all energy of the input buffer's first 2 * step samples
// counts as noise.
bool MainCleaner::vadGate(std::vector<float>& out) {
    if (!voiceActivityGate || voiceActivityGate->voiced()) return true;

    out.assign(2 * step, 0.0f);
    auto& values = stats->frameValues();
    values[NvStats::NvStatsCalculator::kVoice] = 0.0;
    values[NvStats::NvStatsCalculator::kNoise] =
        meanSquare(std::span<const float>(inputBuffer.readData(), 2 * step)) / kFullScaleSquared;
    return false;
}

// Voice energy weights each bin by its gain m and noise energy by 1 - m, so the two split the
// spectrum by the same mask.
void MainCleaner::statsEnergies(const std::vector<float>& mask) {
    auto& values = stats->frameValues();
    values[NvStats::NvStatsCalculator::kVoice] =
        maskedSpectrumMeanSquare(spectrum, mask, [](float m) { return m; }) / kFullScaleSquared;
    values[NvStats::NvStatsCalculator::kNoise] =
        maskedSpectrumMeanSquare(spectrum, mask, [](float m) { return 1.0f - m; }) / kFullScaleSquared;
}

// Needs an engaged speechDetector; its first step yields no probability, and then the value is
// left as it was.
void MainCleaner::speechDetectorStep() {
    if (const auto probability = speechDetector->step(spectrum, dft)) {
        stats->frameValues()[NvStats::NvStatsCalculator::kProbability] = *probability;
    }
}

void MainCleaner::statsStartStep() {
    statsHops = 0;
    if (!statsOn()) return;
    stats->resetFrameValues();
    // Sums restart only once the input buffer holds a whole 2 * step analysis frame.
    if (inputBuffer.size() >= 2 * step) stats->resetSums();
}

void MainCleaner::statsHopStep() {
    if (!statsOn()) return;
    stats->accumulateHop();
    ++statsHops;
}

void MainCleaner::statsEndStep() {
    if (!statsOn()) return;
    auto& values = stats->frameValues();
    auto& sums = stats->frameSums();
    constexpr auto kProbability = NvStats::NvStatsCalculator::kProbability;
    if (speechDetector) {
        // Averages the summed probability over the call's hops, e.g. 1.8 over 3 hops gives 0.6;
        // with one hop the sum is the value. Without a detector -1 marks "no probability".
        if (statsHops > 1) sums[kProbability] /= static_cast<double>(statsHops);
        values[kProbability] = sums[kProbability];
    } else {
        values[kProbability] = -1.0;
    }
    stats->update(perFrameConfiguration.flushStats != 0);
}

}  // namespace MURMO::Audio::NoiseCancellation
