// The cost of one host frame through the exported interface: argument
// buffers, handle, lock, re-framing and the engine's pipeline.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "examples/OrvaneApi.h"

namespace {

void put_big_endian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

ByteBuffer to_buffer(const std::string& bytes) {
    CallStatus status{};
    return orvane_bytebuffer_from_bytes(
        {static_cast<std::int32_t>(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data())}, &status);
}

std::string sample_buffer(std::int16_t* samples, std::size_t count) {
    std::string bytes;
    put_big_endian(bytes, reinterpret_cast<std::uintptr_t>(samples), 8);
    put_big_endian(bytes, count, 8);
    return bytes;
}

// Arguments: mode (1 voice isolation, 2 noise cancellation), sample rate, frame ms.
void BM_ProcessFrame(benchmark::State& state) {
    const auto mode = static_cast<std::uint32_t>(state.range(0));
    const auto rate = static_cast<std::uint32_t>(state.range(1));
    const auto frame_ms = static_cast<std::uint8_t>(state.range(2));
    std::string settings;
    put_big_endian(settings, mode, 4);
    put_big_endian(settings, rate, 4);
    put_big_endian(settings, frame_ms, 1);
    put_big_endian(settings, std::bit_cast<std::uint32_t>(80.0f), 4);
    CallStatus status{};
    const std::uint64_t filter = orvane_fn_constructor_murmotarnfilter_new(to_buffer(settings), &status);
    if (status.code != 0) {
        state.SkipWithError("filter creation failed");
        return;
    }
    const std::size_t frame = std::size_t(rate) * frame_ms / 1000;
    std::vector<std::int16_t> input(frame), output(frame);
    for (std::size_t i = 0; i < frame; ++i) {
        input[i] = static_cast<std::int16_t>(4000 * std::sin(0.07 * double(i)));
    }
    for (auto _ : state) {
        orvane_fn_method_murmotarnfilter_process(orvane_fn_clone_murmotarnfilter(filter, &status),
                                                 to_buffer(sample_buffer(input.data(), frame)),
                                                 to_buffer(sample_buffer(output.data(), frame)), &status);
        benchmark::DoNotOptimize(output.data());
    }
    orvane_fn_free_murmotarnfilter(filter, &status);
    state.counters["realtime_factor"] =
        benchmark::Counter(double(state.iterations()) * frame_ms / 1000.0, benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
}

BENCHMARK(BM_ProcessFrame)->Args({2, 48000, 10})->Args({1, 48000, 10})->Args({2, 16000, 20})->Args({2, 44100, 32});

}  // namespace
