// After the first frames, cleaning a frame through the library's exports
// makes no heap allocation, in either mode, at every accepted rate and frame
// duration. The one exception is ONNX Runtime's own run, which allocates
// inside (see RuntimeRunProbe.cpp) whatever the session options: its
// allocations are counted apart and reported as the test's properties
// "runtime_runs", "allocations_in_runtime_run" and "allocations_per_frame",
// and held under a bound per run just above what the shipped graph makes (246,
// a few runs 247), so that a graph exported into more or smaller nodes is
// caught. Of the 246: two for each tensor a node makes (98), eleven in each
// of the seven quantised products' kernels (77), the bookkeeping of the Split
// and Concat kernels (22) and of some others (15), and the run itself (34).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/plugin-murmo-ffi/AllocationCounter.h"
#include "tests/plugin-murmo-ffi/OrvaneLibrary.h"

namespace orvane_host {
namespace {

constexpr int kWarmUpFrames = 50;
constexpr int kCountedFrames = 1000;
constexpr std::size_t kRuntimeAllocationsPerRun = 248;

// A voiced tone (140 Hz with harmonics, slowly swelling) in white noise.
std::vector<std::int16_t> noisy_tone(std::uint32_t rate, std::size_t count) {
    std::mt19937 random(rate);
    std::normal_distribution<double> noise(0.0, 1200.0);
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 0.7 * t);
        double voice = 0;
        for (int h = 1; h <= 6; ++h) {
            voice += 4000.0 / h * std::sin(2 * M_PI * 140.0 * h * t);
        }
        samples[i] = static_cast<std::int16_t>(
            std::lround(std::clamp(envelope * voice + noise(random), -32768.0, 32767.0)));
    }
    return samples;
}

// mode (1 voice isolation, 2 noise cancellation), rate in Hz, duration in ms.
using Configuration = std::tuple<std::int32_t, std::uint32_t, int>;

class FrameAllocation : public ::testing::TestWithParam<Configuration> {};

TEST_P(FrameAllocation, NoneAfterTheFirstFrames) {
    const auto [mode, rate, duration] = GetParam();
    Library lib;
    CallStatus status{};
    const std::uint64_t filter =
        lib.new_(lib.buffer(settings_bytes(mode, rate, static_cast<std::uint8_t>(duration), 100.0f)), &status);
    ASSERT_EQ(status.code, 0) << lib.take_error(status);
    const std::size_t frame = std::size_t(rate) * duration / 1000;
    const std::vector<std::int16_t> input = noisy_tone(rate, frame * (kWarmUpFrames + kCountedFrames));
    std::vector<std::int16_t> output(frame);

    allocation_counter::resetCounts();
    for (int index = 0; index < kWarmUpFrames + kCountedFrames; ++index) {
        // The call's argument buffers are the host's to make, outside the count.
        const std::uint64_t reference = lib.clone_(filter, &status);
        const ByteBuffer in = lib.buffer(samples_bytes(input.data() + index * frame, frame));
        const ByteBuffer out = lib.buffer(samples_bytes(output.data(), frame));
        if (index < kWarmUpFrames) {
            lib.process_(reference, in, out, &status);
        } else {
            const allocation_counter::CountingScope counting;
            lib.process_(reference, in, out, &status);
        }
        ASSERT_EQ(status.code, 0) << "frame " << index << ": " << lib.take_error(status);
    }
    const allocation_counter::Counts counts = allocation_counter::counts();
    const std::string stacks = allocation_counter::firstAllocationStacks();
    lib.free_(filter, &status);

    const double perFrame = double(counts.total()) / kCountedFrames;
    RecordProperty("runtime_runs", std::to_string(counts.runtimeRuns));
    RecordProperty("allocations_in_runtime_run", std::to_string(counts.inRuntimeRun));
    RecordProperty("allocations_per_frame", std::to_string(perFrame));
    std::cout << perFrame << " allocations per frame; " << counts.inRuntimeRun << " in " << counts.runtimeRuns
              << " runs of the graph runtime\n";
    EXPECT_EQ(counts.outsideRuntimeRun(), 0u)
        << counts.operatorNew << " operator new and " << counts.cAllocation << " C allocations over "
        << kCountedFrames << " frames, " << counts.inRuntimeRun << " of them in " << counts.runtimeRuns
        << " runs of the graph runtime; the first others:\n"
        << stacks;
    EXPECT_LE(counts.inRuntimeRun, kRuntimeAllocationsPerRun * counts.runtimeRuns)
        << "allocations inside the graph runtime's runs";
}

std::string configuration_name(const ::testing::TestParamInfo<Configuration>& info) {
    const auto [mode, rate, duration] = info.param;
    return std::string(mode == 1 ? "VoiceIsolation" : "NoiseCancellation") + "_" + std::to_string(rate) + "Hz_" +
           std::to_string(duration) + "ms";
}

INSTANTIATE_TEST_SUITE_P(EveryModeRateAndDuration, FrameAllocation,
                         ::testing::Combine(::testing::Values(1, 2),
                                            ::testing::Values(8000u, 16000u, 24000u, 32000u, 44100u, 48000u),
                                            ::testing::Values(10, 15, 20, 30, 32)),
                         configuration_name);

}  // namespace
}  // namespace orvane_host
