#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "frame_processors/deepfilternet/DfProcessor.h"
#include "tests/frame_processors/deepfilternet/DfTestContainer.h"

namespace {

using namespace MURMO::Audio;
using namespace MURMO::Audio::NoiseCancellation;

// The pipeline's own cost per 10 ms frame at 48 kHz: resampling both ways,
// features, a graph run that only passes values through, mask, deep filter,
// resynthesis and statistics.
void BM_DfProcessorFrame48k10ms(benchmark::State& state) {
    const auto container = TEST::makeDfContainer(TEST::shippedFpConfig(), "df_identity");
    Configuration configuration;
    configuration.outputSampleRate = 48000;
    configuration.modelBlob = container.data();
    configuration.modelBlobSize = container.size();
    DfProcessor processor(StreamDescriptor{10, 48000}, configuration);

    std::vector<float> frame(480);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = float(3000 * std::sin(0.05 * double(i)));
    PerFrameConfiguration config;
    config.skipStats = state.range(0) == 0 ? 1 : 0;
    config.noiseSuppressionLevel = 80.0f;
    std::vector<float> out;
    for (auto _ : state) {
        processor.process(frame, config, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(state.range(0) == 0 ? "no statistics" : "with statistics");
}
BENCHMARK(BM_DfProcessorFrame48k10ms)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
