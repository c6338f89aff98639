// What the filter costs a host: CPU per second of audio for each mode and
// rate (10 ms frames), real-time headroom with 64 filters processed in turn
// on one thread, the start-up and heap memory of the first filter (which
// starts the engine and loads the model) and the heap memory of each further
// filter.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/OrvaneHost.h"

namespace {

constexpr std::uint8_t kFrameMs = 10;

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Arguments: mode, rate. Counter cpu_per_audio_s: CPU seconds per second of audio.
void BM_CpuPerAudioSecond(benchmark::State& state) {
    const auto mode = static_cast<bench::Mode>(state.range(0));
    const auto rate = static_cast<std::uint32_t>(state.range(1));
    const std::uint64_t filter = bench::createFilter(mode, rate, kFrameMs);
    if (filter == 0) {
        state.SkipWithError("filter creation failed");
        return;
    }
    const std::size_t frame = rate * kFrameMs / 1000;
    const std::vector<std::int16_t> signal = bench::testSignal(100 * frame, rate);
    std::vector<std::int16_t> input(frame), output(frame);
    std::size_t position = 0;
    for (auto _ : state) {
        std::copy_n(signal.begin() + position, frame, input.begin());
        position = (position + frame) % signal.size();
        bench::process(filter, input, output);
        benchmark::DoNotOptimize(output.data());
    }
    bench::freeFilter(filter);
    state.counters["cpu_per_audio_s"] = benchmark::Counter(
        double(state.iterations()) * kFrameMs / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Arguments: mode, rate. One iteration is 10 ms of audio for each of 64
// filters; counter headroom: how many times faster than real time that is.
void BM_SixtyFourFilters(benchmark::State& state) {
    constexpr int kFilters = 64;
    const auto mode = static_cast<bench::Mode>(state.range(0));
    const auto rate = static_cast<std::uint32_t>(state.range(1));
    std::vector<std::uint64_t> filters;
    for (int i = 0; i < kFilters; ++i) {
        filters.push_back(bench::createFilter(mode, rate, kFrameMs));
        if (filters.back() == 0) {
            state.SkipWithError("filter creation failed");
            break;
        }
    }
    const std::size_t frame = rate * kFrameMs / 1000;
    std::vector<std::vector<std::int16_t>> inputs;
    for (int i = 0; i < kFilters; ++i) {
        inputs.push_back(bench::testSignal(frame, rate, 1 + i));
    }
    std::vector<std::int16_t> output(frame);
    if (filters.back() != 0) {
        for (auto _ : state) {
            for (int i = 0; i < kFilters; ++i) {
                bench::process(filters[i], inputs[i], output);
            }
            benchmark::DoNotOptimize(output.data());
        }
    }
    for (std::uint64_t filter : filters) {
        if (filter != 0) {
            bench::freeFilter(filter);
        }
    }
    state.counters["headroom"] =
        benchmark::Counter(double(state.iterations()) * kFrameMs / 1000.0, benchmark::Counter::kIsRate);
}

// Arguments: mode, rate. The first filter loads the shared model; the heap
// growth of 16 more, each having processed a few frames, is divided among them.
void BM_MemoryPerFilter(benchmark::State& state) {
    constexpr int kFilters = 16;
    const auto mode = static_cast<bench::Mode>(state.range(0));
    const auto rate = static_cast<std::uint32_t>(state.range(1));
    const std::size_t frame = rate * kFrameMs / 1000;
    std::vector<std::int16_t> input = bench::testSignal(frame, rate), output(frame);
    double perFilter = 0;
    for (auto _ : state) {
        const std::uint64_t first = bench::createFilter(mode, rate, kFrameMs);
        bench::process(first, input, output);
        const std::size_t before = heapInUse();
        std::vector<std::uint64_t> filters;
        for (int i = 0; i < kFilters; ++i) {
            filters.push_back(bench::createFilter(mode, rate, kFrameMs));
            for (int f = 0; f < 5; ++f) {
                bench::process(filters.back(), input, output);
            }
        }
        perFilter = double(heapInUse() - before) / kFilters;
        for (std::uint64_t filter : filters) {
            bench::freeFilter(filter);
        }
        bench::freeFilter(first);
    }
    state.counters["bytes_per_filter"] = perFilter;
}

// Arguments: mode, rate. One iteration creates the only filter of the
// process, so that it starts the engine and loads the model, cleans one frame
// and frees it again. Counters: first_ms and first_heap_bytes, the time and
// the heap held after that frame in the first iteration, which also pays for
// what a process sets up once (run the benchmark alone for a process's very
// first filter); heap_bytes, the heap held in the last iteration.
void BM_FirstFilterStartUp(benchmark::State& state) {
    const auto mode = static_cast<bench::Mode>(state.range(0));
    const auto rate = static_cast<std::uint32_t>(state.range(1));
    const std::size_t frame = rate * kFrameMs / 1000;
    std::vector<std::int16_t> input = bench::testSignal(frame, rate), output(frame);
    std::vector<double> seconds;
    std::vector<double> heapBytes;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t filter = bench::createFilter(mode, rate, kFrameMs);
        if (filter == 0) {
            state.SkipWithError("filter creation failed");
            break;
        }
        bench::process(filter, input, output);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.SetIterationTime(seconds.back());
        heapBytes.push_back(double(heapInUse()) - double(before));
        bench::freeFilter(filter);
    }
    if (!seconds.empty()) {
        state.counters["first_ms"] = 1e3 * seconds.front();
        state.counters["first_heap_bytes"] = heapBytes.front();
        state.counters["heap_bytes"] = heapBytes.back();
    }
}

void modesAndRates(benchmark::internal::Benchmark* b) {
    for (auto mode : {bench::Mode::NoiseCancellation, bench::Mode::VoiceIsolation}) {
        for (std::int64_t rate : {16000, 48000}) {
            b->Args({static_cast<std::int64_t>(mode), rate});
        }
    }
}

BENCHMARK(BM_CpuPerAudioSecond)->Apply(modesAndRates);
BENCHMARK(BM_SixtyFourFilters)->Apply(modesAndRates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFilterStartUp)->Apply(modesAndRates)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryPerFilter)->Apply(modesAndRates)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
