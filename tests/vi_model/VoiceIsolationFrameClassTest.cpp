#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/WavFile.h"
#include "sdk/MurmoApi.h"

namespace {

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::int16_t> sample(const std::string& name) {
    const WavFile wav = read_wav(std::string(MURMO_SAMPLES_DIR) + "/" + name);
    EXPECT_EQ(wav.sample_rate, 48000U);
    return wav.samples;
}

double meanSquare(const std::vector<std::int16_t>& x, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
    return sum / double(to - from);
}

// The shipped voice-isolation container through the engine's C interface at
// 48 kHz in 10 ms frames: the rain of samples/noise.wav alone, then
// samples/noisy.wav (the same rain under the speech of samples/clean.wav).
// Most frames of the rain alone read as noise, and most frames where the
// speech is loud (the last 30 ms of clean.wav within 10 dB of its loudest)
// as voice: the shipped detector reads 99.6 % and 64 % of them right, a
// detector that has not learnt (random weights) 54 % and 20 %.
TEST(VoiceIsolationFrameClass, VoiceInSpeechNoiseInNoiseOnlyStretches) {
    ASSERT_EQ(murmoGlobalInit(u"", [](const char*, MurmoLogLevel) {}, 4), 0);
    const std::vector<std::uint8_t> container = readBytes(MURMO_VI_CONTAINER);
    ASSERT_FALSE(container.empty());
    const ModelInfo model{nullptr, container.data(), container.size()};
    const NcSessionConfig config{48000, 10, 48000, &model, 1, nullptr};
    const std::uint64_t session = murmoCreateNcInt16(&config);
    ASSERT_NE(session, 0U);

    const auto noise = sample("noise.wav");
    const auto noisy = sample("noisy.wav");
    const auto clean = sample("clean.wav");
    std::vector<std::int16_t> input(noise);
    input.insert(input.end(), noisy.begin(), noisy.end());
    constexpr std::size_t kFrame = 480;
    constexpr std::size_t kSettle = 100;  // frames (1 s) for the trackers to settle
    std::vector<std::uint32_t> classes;
    std::vector<std::int16_t> out(kFrame);
    for (std::size_t at = 0; at + kFrame <= input.size(); at += kFrame) {
        NcFrameStats stats{};
        ASSERT_EQ(murmoProcessNcInt16(session, input.data() + at, kFrame, out.data(), kFrame, 100.0f, &stats), 0);
        classes.push_back(stats.frameClass);
    }
    EXPECT_EQ(murmoDestroyNc(session), 0);
    EXPECT_EQ(murmoGlobalDestroy(), 0);

    const std::size_t noiseFrames = noise.size() / kFrame;
    double loudest = 0.0;
    for (std::size_t f = 3; f <= clean.size() / kFrame; ++f) {
        loudest = std::max(loudest, meanSquare(clean, (f - 3) * kFrame, f * kFrame));
    }
    std::size_t noiseCount = 0, noiseRight = 0, voiceCount = 0, voiceRight = 0;
    for (std::size_t f = 0; f < classes.size(); ++f) {
        EXPECT_LE(classes[f], 2U);
        if (f >= kSettle && f < noiseFrames) {
            ++noiseCount;
            noiseRight += classes[f] == 2;
        }
        const std::size_t end = (f + 1 - std::min(f + 1, noiseFrames)) * kFrame;
        if (f >= noiseFrames + 3 && end <= clean.size() &&
            meanSquare(clean, end - 3 * kFrame, end) > loudest / 10.0) {
            ++voiceCount;
            voiceRight += classes[f] == 1;
        }
    }
    ASSERT_GT(noiseCount, 400U);
    ASSERT_GT(voiceCount, 50U);
    EXPECT_GE(double(noiseRight) / double(noiseCount), 0.85) << noiseRight << " of " << noiseCount;
    EXPECT_GE(double(voiceRight) / double(voiceCount), 0.6) << voiceRight << " of " << voiceCount;
}

}  // namespace
