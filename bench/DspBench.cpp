/*
 * Micro-benchmarks of DSP building blocks at the pipeline's sizes: a 960-point real DFT in each
 * direction, a window product through MurmoBlas, and a 10 ms resample from 48 kHz to 32 kHz and
 * back. Each benchmark builds its inputs with sine before the timed loop.
 */
#include "dsp/DFT.h"
#include "dsp/ResamplerLibresample.h"
#include "dsp/WindowFunctions.h"
#include "mlops/MurmoBlas.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

using namespace MURMO::DSP;

// A real 960-point transform yields 960 / 2 + 1 = 481 bins.
constexpr std::size_t kDftSize = 960;

// cyclesPerSample 0.01 gives a 100-sample period, that is, 9.6 cycles across 960 samples.
std::vector<float> sine(std::size_t count, double cyclesPerSample, float amplitude) {
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i) {
        x[i] =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * cyclesPerSample * static_cast<double>(i)));
    }
    return x;
}

void BM_DftForward960(benchmark::State& state) {
    DFT dft(kDftSize, 1);
    const std::vector<float> x = sine(kDftSize, 0.01, 1.0f);
    std::vector<std::complex<float>> bins(kDftSize / 2 + 1);
    for (auto _ : state) {
        dft.computeForward(x, bins);
        benchmark::DoNotOptimize(bins.data());
    }
}
BENCHMARK(BM_DftForward960);

void BM_DftBackward960(benchmark::State& state) {
    DFT dft(kDftSize, 1);
    std::vector<std::complex<float>> bins(kDftSize / 2 + 1);
    // The inverse runs on the spectrum of a real sine, computed once outside the timed loop.
    dft.computeForward(sine(kDftSize, 0.01, 1.0f), bins);
    std::vector<float> x(kDftSize);
    for (auto _ : state) {
        dft.computeBackward(bins, x);
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_DftBackward960);

void BM_VorbisWindowProduct960(benchmark::State& state) {
    std::vector<float> window(kDftSize);
    // The window is filled once, so only the element-wise product is timed.
    generateVorbisWindowVector(window);
    const std::vector<float> frame = sine(kDftSize, 0.01, 1000.0f);
    std::vector<float> windowed(kDftSize);
    const auto blas = MURMO::BLAS::MurmoBlas::create();
    for (auto _ : state) {
        blas->vectorMultVector(frame, window, windowed);
        benchmark::DoNotOptimize(windowed.data());
    }
}
BENCHMARK(BM_VorbisWindowProduct960);

void BM_Resample10msFrame48000To32000AndBack(benchmark::State& state) {
    ResamplerLibresample down(48000, 32000, 1, 2);
    ResamplerLibresample up(32000, 48000, 1, 2);
    // 480 samples is 10 ms of a 440 Hz tone at 48 kHz. It becomes about 320 samples at 32 kHz.
    const std::vector<float> frame = sine(480, 440.0 / 48000.0, 8000.0f);
    std::vector<float> working;
    std::vector<float> back;
    // Both resamplers keep their state across iterations, so successive frames are handled as one
    // continuous stream.
    for (auto _ : state) {
        down.process(frame, working);
        up.process(working, back);
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(BM_Resample10msFrame48000To32000AndBack);

}  // namespace
