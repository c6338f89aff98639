/*
 * Times one 10 ms frame at 32 kHz through the classic MainCleaner, driven by a network whose
 * weights are random but built in memory. miniNetwork writes random tensors into a
 * WeightFileWriter and hands the resulting bytes to an executable-network configuration.
 * shippedConfig and tenMillisecondFrames supply the processor settings and the frame geometry. The
 * benchmark builds the cleaner once, before timing, and then cycles through 30 pre-generated
 * random frames.
 */
#include "frame_processors/FrameSize.h"
#include "frame_processors/classic/MainCleaner.h"
#include "tools/WeightFileWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

namespace {

using MURMO::Audio::NoiseCancellation::FrameSizes;
using MURMO::Audio::NoiseCancellation::MainCleaner;
using MURMO::Audio::NoiseCancellation::NcFpConfig;

// The Mini GRU input width is S + kFeatures, so S = 256 gives 856 inputs. kBands is both the row
// count of the last linear layer and the length of each normalization vector.
constexpr std::size_t kFeatures = 600;
constexpr std::size_t kBands = 150;

// Draws from uniform_real_distribution, so every value lies in [-scale, scale).
std::vector<float> randomValues(std::mt19937& engine, std::size_t n, float scale) {
    std::uniform_real_distribution<float> distribution(-scale, scale);
    std::vector<float> values(n);
    for (float& v : values) v = distribution(engine);
    return values;
}

// A random Mini network ("TRV_0.0.1") with state and head widths S.
std::shared_ptr<MURMO::INFER::ExecutableNetworkConfiguration> miniNetwork(std::size_t S) {
    // Seeding with S makes each width's weights reproducible, and the two widths, 1175 and 256,
    // get different but fixed values.
    std::mt19937 engine(static_cast<unsigned>(S));
    const std::size_t inputs = S + kFeatures;
    // Shrinks each weight as the input width grows: for S = 1175, inputs is 1775 and scale is
    // about 0.0237.
    const float scale = 1.0f / std::sqrt(static_cast<float>(inputs));
    // Both lambdas capture the engine by reference, so every tensor continues one random sequence.
    // The order of the add calls below therefore decides which values land in which tensor.
    const auto tensor = [&](std::size_t rows, std::size_t cols) {
        return MURMO::BLAS::Tensor(randomValues(engine, rows * cols, scale), {rows, cols});
    };
    const auto vector = [&](std::size_t n) { return MURMO::BLAS::Tensor(randomValues(engine, n, scale), {n}); };
    MURMO::Tools::WeightFileWriter file;
    file.addString("Version", "TRV_0.0.1");
    // The GRU weight is S rows by S + 600 columns, and its bias has length S.
    file.addTensor("WeightGRU", tensor(S, inputs));
    file.addTensor("BaesGRU", vector(S));
    // Of the four linear layers, the first takes the same S + 600 input, two are S by S, and the
    // last maps S to the 150 bands.
    file.addTensors("WeightLinear", {tensor(S, inputs), tensor(S, S), tensor(S, S), tensor(kBands, S)});
    file.addTensors("BaesLinear", {vector(S), vector(S), vector(S), vector(kBands)});
    auto config = std::make_shared<MURMO::INFER::ExecutableNetworkConfiguration>();
    config->fileUid = "bench-mini-" + std::to_string(S);
    config->modelBytes = std::make_shared<const std::vector<std::uint8_t>>(file.bytes());
    // Asks for a single thread, so the per-frame timing reflects one core.
    config->threadCount = 1;
    return config;
}

NcFpConfig shippedConfig() {
    NcFpConfig config;
    config.backgroundSpeakerFix = {10.0f, 5.0f, 40.0f, 2, 2.0f, true};
    config.rescaleRange = {1, 481, 481, 100.0f, 2000.0f, true};
    // One mean and one deviation per band, 150 each, matching the last layer's output width.
    config.normalizationParams.weightMu.assign(kBands, 12.0f);
    config.normalizationParams.weightSd.assign(kBands, 3.5f);
    config.freeze.freezeLowEnThr = 700.0f;
    config.freeze.freezeHighEnThr = 710.0f;
    // A 30 ms working frame at 32 kHz is 960 samples, the workingFrameSamples value used by
    // tenMillisecondFrames.
    config.workingSampleRate = 32000;
    config.workingFrameDuration = 30;
    config.step = 480;
    config.compressRate = 3;
    config.lpsEps = 1000.0f;
    config.frameCount = 4;
    return config;
}

FrameSizes tenMillisecondFrames() {
    FrameSizes sizes;
    sizes.inputSampleRate = sizes.workingSampleRate = sizes.outputSampleRate = 32000;
    // 320 samples is 10 ms at 32 kHz. Input, working and output rates are all 32000, so no
    // resampling takes place.
    sizes.inputFrameSamples = sizes.outputFrameSamples = sizes.workingSamplesPerInputFrame = 320;
    sizes.inputFrameDurationMs = sizes.outputFrameDurationMs = 10;
    sizes.workingFrameSamples = 960;
    sizes.workingFrameDurationMs = 30;
    sizes.startDelaySamples = MURMO::Audio::NoiseCancellation::calcOutputDelay(10, 30, 32000);
    return sizes;
}

// One 10 ms stream frame at 32 kHz through the cleaner, statistics on.
void BM_MainCleanerProcess10ms(benchmark::State& state) {
    const auto S = static_cast<std::size_t>(state.range(0));
    MainCleaner cleaner(tenMillisecondFrames(), shippedConfig(), miniNetwork(S), nullptr, nullptr);
    std::mt19937 engine(1);
    std::vector<std::vector<float>> frames;
    // Builds thirty frames of 320 random samples within ±3000 before timing, so generating them is
    // not measured.
    for (int i = 0; i < 30; ++i) frames.push_back(randomValues(engine, 320, 3000.0f));
    std::vector<float> out;
    std::size_t call = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cleaner.process(frames[call], out));
        // Cycles the frame index 0, 1, …, 29, 0, while the cleaner's state carries over from call
        // to call.
        call = (call + 1) % frames.size();
    }
}
BENCHMARK(BM_MainCleanerProcess10ms)->Arg(1175)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
