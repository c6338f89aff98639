#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "examples/WavFile.h"
#include "tests/plugin-murmo-ffi/OrvaneLibrary.h"

namespace orvane_host {
namespace {

// The pipelines' start delay for a frame duration, ms.
int start_delay_ms(int duration) { return duration == 15 || duration == 30 ? 15 : duration == 32 ? 29 : 25; }

// 0.4 s of a voiced tone (200 Hz with harmonics) in white noise.
std::vector<std::int16_t> noisy_tone(std::uint32_t rate) {
    std::mt19937 random(rate);
    std::normal_distribution<double> noise(0.0, 1500.0);
    std::vector<std::int16_t> samples(rate * 2 / 5);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        double voice = 0;
        for (int h = 1; h <= 5; ++h) {
            voice += 3000.0 / h * std::sin(2 * M_PI * 200.0 * h * t);
        }
        samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(voice + noise(random), -32768.0, 32767.0)));
    }
    return samples;
}

TEST(EndToEnd, EveryModeRateAndFrameDuration) {
    Library lib;
    for (const std::int32_t mode : {1, 2}) {
        for (const std::uint32_t rate : {8000u, 16000u, 24000u, 32000u, 44100u, 48000u}) {
            const std::vector<std::int16_t> input = noisy_tone(rate);
            for (const std::uint8_t duration : {10, 15, 20, 30, 32}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(rate) + " Hz, " +
                             std::to_string(duration) + " ms");
                CallStatus status{};
                const std::uint64_t filter =
                    lib.new_(lib.buffer(settings_bytes(mode, rate, duration, 100.0f)), &status);
                ASSERT_EQ(status.code, 0) << lib.take_error(status);
                const std::size_t frame = std::size_t(rate) * duration / 1000;
                std::vector<std::int16_t> output;
                std::vector<std::int16_t> in(frame), out(frame);
                for (std::size_t at = 0; at + frame <= input.size(); at += frame) {
                    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(at), frame, in.begin());
                    lib.process_(lib.clone_(filter, &status), lib.buffer(samples_bytes(in.data(), frame)),
                                 lib.buffer(samples_bytes(out.data(), frame)), &status);
                    ASSERT_EQ(status.code, 0) << lib.take_error(status);
                    output.insert(output.end(), out.begin(), out.end());
                }
                lib.free_(filter, &status);
                EXPECT_EQ(output.size(), input.size() / frame * frame);

                const std::size_t delay = std::size_t(rate) * start_delay_ms(duration) / 1000;
                // The start delay comes out as silence, up to the resamplers' ringing.
                int leading_peak = 0;
                for (std::size_t i = 0; i < delay / 2; ++i) {
                    leading_peak = std::max(leading_peak, std::abs(int(output[i])));
                }
                EXPECT_LE(leading_peak, 64) << "the start delay comes out as silence";
                double energy = 0;
                for (std::size_t i = 2 * delay; i < output.size(); ++i) {
                    energy += double(output[i]) * output[i];
                }
                EXPECT_GT(energy, 0.0) << "cleaned signal after the start delay";
            }
        }
    }
}

// Cleans a whole recording in 10 ms frames.
std::vector<std::int16_t> clean(Library& lib, std::int32_t mode, const WavFile& wav) {
    CallStatus status{};
    const std::uint64_t filter = lib.new_(lib.buffer(settings_bytes(mode, wav.sample_rate, 10, 100.0f)), &status);
    EXPECT_EQ(status.code, 0);
    const std::size_t frame = wav.sample_rate / 100;
    std::vector<std::int16_t> output;
    std::vector<std::int16_t> in(frame), out(frame);
    for (std::size_t at = 0; at + frame <= wav.samples.size(); at += frame) {
        std::copy_n(wav.samples.begin() + static_cast<std::ptrdiff_t>(at), frame, in.begin());
        lib.process_(lib.clone_(filter, &status), lib.buffer(samples_bytes(in.data(), frame)),
                     lib.buffer(samples_bytes(out.data(), frame)), &status);
        EXPECT_EQ(status.code, 0);
        output.insert(output.end(), out.begin(), out.end());
    }
    lib.free_(filter, &status);
    return output;
}

double energy(const std::vector<std::int16_t>& samples, std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < samples.size(); ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return sum;
}

TEST(EndToEnd, NoiseEnergyIsReducedInBothModes) {
    Library lib;
    const WavFile noise = read_wav(std::string(MURMO_SAMPLES_DIR) + "/noise.wav");
    for (const std::int32_t mode : {1, 2}) {
        const std::vector<std::int16_t> cleaned = clean(lib, mode, noise);
        const std::size_t skip = noise.sample_rate / 10;
        EXPECT_LT(energy(cleaned, skip), 0.5 * energy(noise.samples, skip)) << "mode " << mode;
    }
}

}  // namespace
}  // namespace orvane_host
