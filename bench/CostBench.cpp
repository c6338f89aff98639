// What the filter costs a host: CPU per second of audio for each mode and
// rate (10 ms frames), real-time headroom with 64 filters processed in turn
// on one thread, and heap memory per filter beyond the shared model.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/TestSignal.h"
#include "host/OrvaneHost.h"

namespace {

using orvane_host::Filter;

constexpr std::uint8_t kFrameMs = 10;

// Throws orvane_host::CallFailed when the library refuses the filter.
Filter createFilter(std::uint32_t mode, std::uint32_t rate) {
    return Filter(orvane_host::linked_exports(), mode, rate, kFrameMs, 80.0f);
}

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Arguments: mode, rate. Counter cpu_per_audio_s: CPU seconds per second of audio.
void BM_CpuPerAudioSecond(benchmark::State& state) {
    const Filter filter = createFilter(static_cast<std::uint32_t>(state.range(0)),
                                       static_cast<std::uint32_t>(state.range(1)));
    const auto rate = static_cast<std::uint32_t>(state.range(1));
    const std::size_t frame = rate * kFrameMs / 1000;
    const std::vector<std::int16_t> signal = bench::testSignal(100 * frame, rate);
    std::vector<std::int16_t> input(frame), output(frame);
    std::size_t position = 0;
    for (auto _ : state) {
        std::copy_n(signal.begin() + position, frame, input.begin());
        position = (position + frame) % signal.size();
        filter.process(input, output);
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["cpu_per_audio_s"] = benchmark::Counter(
        double(state.iterations()) * kFrameMs / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Arguments: mode, rate. One iteration is 10 ms of audio for each of 64
// filters; counter headroom: how many times faster than real time that is.
void BM_SixtyFourFilters(benchmark::State& state) {
    constexpr int kFilters = 64;
    const auto mode = static_cast<std::uint32_t>(state.range(0));
    const auto rate = static_cast<std::uint32_t>(state.range(1));
    std::vector<Filter> filters;
    for (int i = 0; i < kFilters; ++i) {
        filters.push_back(createFilter(mode, rate));
    }
    const std::size_t frame = rate * kFrameMs / 1000;
    std::vector<std::vector<std::int16_t>> inputs;
    for (int i = 0; i < kFilters; ++i) {
        inputs.push_back(bench::testSignal(frame, rate, 1 + i));
    }
    std::vector<std::int16_t> output(frame);
    for (auto _ : state) {
        for (int i = 0; i < kFilters; ++i) {
            filters[i].process(inputs[i], output);
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["headroom"] =
        benchmark::Counter(double(state.iterations()) * kFrameMs / 1000.0, benchmark::Counter::kIsRate);
}

// Arguments: mode, rate. The first filter loads the shared model; the heap
// growth of 16 more, each having processed a few frames, is divided among them.
void BM_MemoryPerFilter(benchmark::State& state) {
    constexpr int kFilters = 16;
    const auto mode = static_cast<std::uint32_t>(state.range(0));
    const auto rate = static_cast<std::uint32_t>(state.range(1));
    const std::size_t frame = rate * kFrameMs / 1000;
    std::vector<std::int16_t> input = bench::testSignal(frame, rate), output(frame);
    double perFilter = 0;
    for (auto _ : state) {
        const Filter first = createFilter(mode, rate);
        first.process(input, output);
        const std::size_t before = heapInUse();
        std::vector<Filter> filters;
        filters.reserve(kFilters);
        for (int i = 0; i < kFilters; ++i) {
            filters.push_back(createFilter(mode, rate));
            for (int f = 0; f < 5; ++f) {
                filters.back().process(input, output);
            }
        }
        perFilter = double(heapInUse() - before) / kFilters;
    }
    state.counters["bytes_per_filter"] = perFilter;
}

void modesAndRates(benchmark::internal::Benchmark* b) {
    for (const std::int64_t mode : {orvane_host::kNoiseCancellation, orvane_host::kVoiceIsolation}) {
        for (const std::int64_t rate : {16000, 48000}) {
            b->Args({mode, rate});
        }
    }
}

BENCHMARK(BM_CpuPerAudioSecond)->Apply(modesAndRates);
BENCHMARK(BM_SixtyFourFilters)->Apply(modesAndRates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryPerFilter)->Apply(modesAndRates)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
