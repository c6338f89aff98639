// The other noise suppressors the filter is compared with, on the same test
// signal and in the same run as the filter's own cost: CPU seconds per second
// of audio of the processing loop alone (10 ms frames, start-up excluded).
// WebRTC NS (highest level) and the speexdsp preprocessor run here; RNNoise,
// whose build is WebAssembly, runs in Node through the bench's RNNoise
// cleaner when MURMO_RNNOISE_MODULE names its module (48 kHz, its only rate).
#include <benchmark/benchmark.h>
#include <speex/speex_preprocess.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/TestSignal.h"
#include "host/WavFile.h"

namespace {

constexpr int kFrameMs = 10;

benchmark::Counter cpuPerAudioSecond(benchmark::State& state) {
    return benchmark::Counter(double(state.iterations()) * kFrameMs / 1000.0,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Argument: rate.
void BM_WebRtcNsCpuPerAudioSecond(benchmark::State& state) {
    const auto rate = static_cast<int>(state.range(0));
    std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create());
    apm->high_pass_filter()->Enable(false);
    apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kVeryHigh);
    apm->noise_suppression()->Enable(true);
    const webrtc::StreamConfig config(rate, 1);
    const std::size_t frame = config.num_frames();
    const std::vector<std::int16_t> signal = bench::testSignal(100 * frame, static_cast<std::uint32_t>(rate));
    std::vector<float> buffer(frame);
    std::vector<std::int16_t> output(frame);
    std::size_t position = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < frame; ++i) {
            buffer[i] = float(signal[position + i]) / 32768.0f;
        }
        position = (position + frame) % signal.size();
        float* channel = buffer.data();
        if (apm->ProcessStream(&channel, config, config, &channel) != webrtc::AudioProcessing::kNoError) {
            state.SkipWithError("ProcessStream failed");
            break;
        }
        for (std::size_t i = 0; i < frame; ++i) {
            const float sample = buffer[i] * 32768.0f;
            output[i] = static_cast<std::int16_t>(sample > 32767.0f ? 32767.0f : sample < -32768.0f ? -32768.0f : sample);
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["cpu_per_audio_s"] = cpuPerAudioSecond(state);
}

// Argument: rate.
void BM_SpeexdspCpuPerAudioSecond(benchmark::State& state) {
    const auto rate = static_cast<int>(state.range(0));
    const int frame = rate * kFrameMs / 1000;
    SpeexPreprocessState* speex = speex_preprocess_state_init(frame, rate);
    int on = 1;
    int off = 0;
    speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_DEREVERB, &off);
    const std::vector<std::int16_t> signal = bench::testSignal(100 * std::size_t(frame), static_cast<std::uint32_t>(rate));
    std::vector<std::int16_t> buffer(frame);
    std::size_t position = 0;
    for (auto _ : state) {
        std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(position), frame, buffer.begin());
        position = (position + std::size_t(frame)) % signal.size();
        speex_preprocess_run(speex, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    speex_preprocess_state_destroy(speex);
    state.counters["cpu_per_audio_s"] = cpuPerAudioSecond(state);
}

// Cleans 30 s of the test signal at 48 kHz with the bench's RNNoise cleaner,
// which reports the CPU time of its processing loop; the best of the runs counts.
void BM_RnnoiseCpuPerAudioSecond(benchmark::State& state) {
    constexpr std::uint32_t kRate = 48000;
    constexpr int kSeconds = 30;
    const char* module = std::getenv("MURMO_RNNOISE_MODULE");
    if (module == nullptr) {
        state.SkipWithError("MURMO_RNNOISE_MODULE does not name the RNNoise module");
        return;
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string input = (folder / "murmo-rnnoise-bench-in.wav").string();
    const std::string output = (folder / "murmo-rnnoise-bench-out.wav").string();
    write_wav(input, WavFile{kRate, bench::testSignal(std::size_t(kSeconds) * kRate, kRate)});
    const std::string command = std::string("node '") + MURMO_RNNOISE_CLEANER + "' '" + module + "' '" + input +
                                "' '" + output + "'";
    double best = 0;
    for (auto _ : state) {
        double cpuSeconds = 0;
        double audioSeconds = 0;
        FILE* cleaner = popen(command.c_str(), "r");
        const int read = cleaner != nullptr
                             ? std::fscanf(cleaner, "processing CPU seconds: %lf for %lf s of audio", &cpuSeconds,
                                           &audioSeconds)
                             : 0;
        const int status = cleaner != nullptr ? pclose(cleaner) : -1;
        if (read != 2 || status != 0 || audioSeconds <= 0) {
            state.SkipWithError("the RNNoise cleaner failed");
            break;
        }
        const double perAudioSecond = cpuSeconds / audioSeconds;
        best = best == 0 ? perAudioSecond : std::min(best, perAudioSecond);
    }
    std::filesystem::remove(input);
    std::filesystem::remove(output);
    state.counters["cpu_per_audio_s"] = best;
}

BENCHMARK(BM_WebRtcNsCpuPerAudioSecond)->Arg(16000)->Arg(48000);
BENCHMARK(BM_SpeexdspCpuPerAudioSecond)->Arg(16000)->Arg(48000);
BENCHMARK(BM_RnnoiseCpuPerAudioSecond)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
