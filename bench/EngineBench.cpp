// One frame through murmoProcessNcInt16: registry lookup, session, stream,
// processor and pipeline, for both pipelines and a ringtone-exclusive session.
#include "sdk/MurmoApi.h"
#include "tests/sdk/EngineTestContainers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Creates one session per benchmark run, times murmoProcessNcInt16 on 10 ms frames, then tears
// everything down in reverse order. A non-null ringtone attaches a second model.
void runFrames(benchmark::State& state, const std::vector<std::uint8_t>& model,
               const std::vector<std::uint8_t>* ringtone) {
    const int rate = static_cast<int>(state.range(0));
    const ModelInfo nc{nullptr, model.data(), model.size()};
    // With no ringtone, rt holds a null pointer and size zero, and config receives nullptr in its
    // place.
    const ModelInfo rt{nullptr, ringtone ? ringtone->data() : nullptr, ringtone ? ringtone->size() : 0};
    const NcSessionConfig config{rate, 10, rate, &nc, 0, ringtone ? &rt : nullptr};
    // Global init precedes session creation, and murmoGlobalDestroy follows murmoDestroyNc.
    murmoGlobalInit(u"", nullptr, 6);
    const uint64_t handle = murmoCreateNcInt16(&config);
    // rate / 100 samples is 10 ms, for example 480 at 48 kHz.
    const std::size_t n = static_cast<std::size_t>(rate) / 100;
    std::vector<int16_t> in(n);
    std::vector<int16_t> out(n);
    NcFrameStats stats{};
    std::size_t position = 0;
    for (auto _ : state) {
        // position persists across iterations, so the sine continues without a phase jump.
        // Generating the frame is included in the timing.
        for (auto& s : in) s = static_cast<int16_t>(5000.0 * std::sin(0.03 * static_cast<double>(position++)));
        // Any nonzero return ends the run as an error.
        if (murmoProcessNcInt16(handle, in.data(), n, out.data(), n, 100.0f, &stats) != 0) {
            state.SkipWithError("processing failed");
            break;
        }
    }
    murmoDestroyNc(handle);
    murmoGlobalDestroy();
}

void BM_ClassicFrame(benchmark::State& state) { runFrames(state, MURMO::TEST::Engine::containers().classic, nullptr); }
void BM_DeepFilterNetFrame(benchmark::State& state) {
    runFrames(state, MURMO::TEST::Engine::containers().deepFilterNet, nullptr);
}
void BM_RingtoneExclusiveClassicFrame(benchmark::State& state) {
    runFrames(state, MURMO::TEST::Engine::containers().classic, &MURMO::TEST::Engine::containers().ringtoneAt);
}

}  // namespace

BENCHMARK(BM_ClassicFrame)->Arg(32000)->Arg(48000);
BENCHMARK(BM_DeepFilterNetFrame)->Arg(32000)->Arg(48000);
BENCHMARK(BM_RingtoneExclusiveClassicFrame)->Arg(48000);
