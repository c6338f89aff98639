// The cost of one host frame through the exported interface: argument
// buffers, handle, lock, re-framing and the engine's pipeline.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "host/OrvaneHost.h"

namespace {

// Arguments: mode (1 voice isolation, 2 noise cancellation), sample rate, frame ms.
void BM_ProcessFrame(benchmark::State& state) {
    const auto mode = static_cast<std::uint32_t>(state.range(0));
    const auto rate = static_cast<std::uint32_t>(state.range(1));
    const auto frame_ms = static_cast<std::uint8_t>(state.range(2));
    const orvane_host::Filter filter(orvane_host::linked_exports(), mode, rate, frame_ms, 80.0f);
    const std::size_t frame = std::size_t(rate) * frame_ms / 1000;
    std::vector<std::int16_t> input(frame), output(frame);
    for (std::size_t i = 0; i < frame; ++i) {
        input[i] = static_cast<std::int16_t>(4000 * std::sin(0.07 * double(i)));
    }
    for (auto _ : state) {
        filter.process(input, output);
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(double(state.iterations()) * frame_ms / 1000.0, benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
}

BENCHMARK(BM_ProcessFrame)->Args({2, 48000, 10})->Args({1, 48000, 10})->Args({2, 16000, 20})->Args({2, 44100, 32});

// A reference taken and given back, on one filter shared by every thread:
// the handle table's lookup and count alone.
void BM_CloneAndFree(benchmark::State& state) {
    static std::uint64_t handle = 0;
    const orvane_host::Exports exports = orvane_host::linked_exports();
    if (state.thread_index() == 0) {
        CallStatus status{};
        handle = exports.new_(orvane_host::argument(exports, orvane_host::settings_bytes(2, 16000, 10, 80.0f)),
                              &status);
        orvane_host::check(exports, status);
    }
    for (auto _ : state) {
        CallStatus clone_status{};
        CallStatus free_status{};
        exports.free_(exports.clone_(handle, &clone_status), &free_status);
        benchmark::DoNotOptimize(free_status.code);
    }
    if (state.thread_index() == 0) {
        CallStatus status{};
        exports.free_(handle, &status);
    }
}

BENCHMARK(BM_CloneAndFree)->Threads(1)->Threads(4);

}  // namespace
