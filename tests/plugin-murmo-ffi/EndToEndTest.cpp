/*
 * Runs whole recordings and synthetic signals through the library frame by frame and checks the
 * audio that comes out. Every mode, rate and frame duration has to turn the start delay into
 * near-silence and produce signal after it. With the embedded models, recorded noise has to lose
 * at least 10 dB, and clean speech has to keep its level and match the input after alignment. Each
 * run makes one filter, feeds consecutive full frames with a fresh clone per call, and frees the
 * filter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "host/WavFile.h"
#include "tests/plugin-murmo-ffi/OrvaneLibrary.h"
#include "tests/plugin-murmo-ffi/SignalMeasures.h"

namespace orvane_host {
namespace {

// The pipelines' start delay for a frame duration, ms.
int start_delay_ms(int duration) { return duration == 15 || duration == 30 ? 15 : duration == 32 ? 29 : 25; }

// 0.4 s of a voiced tone (200 Hz with harmonics) in white noise.
std::vector<std::int16_t> noisy_tone(std::uint32_t rate) {
    // Seeded with the rate, so each rate gets the same noise on every run.
    std::mt19937 random(rate);
    std::normal_distribution<double> noise(0.0, 1500.0);
    // rate × 2 / 5 samples is 0.4 s, for example 17640 at 44100 Hz.
    std::vector<std::int16_t> samples(rate * 2 / 5);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        double voice = 0;
        // Harmonic h has amplitude 3000 / h, so the voice alone peaks below about 6850, and the
        // clamp only matters for rare noise peaks.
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
                // Integer division rounds down, so 44100 Hz in 32 ms frames gives 1411 samples per
                // frame, not 1411.2.
                const std::size_t frame = std::size_t(rate) * duration / 1000;
                std::vector<std::int16_t> output;
                std::vector<std::int16_t> in(frame), out(frame);
                // Only whole frames are fed and any remainder is dropped. At 44100 Hz in 32 ms
                // frames that is 12 frames, 16932 of the 17640 samples.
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
                // The start delay comes out as silence, up to the resamplers' ringing
                // and what the mask spreads from the first frame into its leading
                // half of zeros (more, the sharper the mask is across frequency):
                // 34 dB below the input's peak.
                int leading_peak = 0;
                // Only the first half of the delay is checked, where the output has to stay at or
                // below 1/50 of the input's peak, the 34 dB of the comment above.
                for (std::size_t i = 0; i < delay / 2; ++i) {
                    leading_peak = std::max(leading_peak, std::abs(int(output[i])));
                }
                int input_peak = 0;
                for (const std::int16_t sample : input) {
                    input_peak = std::max(input_peak, std::abs(int(sample)));
                }
                EXPECT_LE(leading_peak, input_peak / 50) << "the start delay comes out as silence";
                double energy = 0;
                // Skipping twice the start delay keeps the check clear of the fade-in right after
                // the delay.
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
    // The status is checked with EXPECT, not ASSERT, so a failed frame is recorded and the
    // remaining frames are still fed.
    CallStatus status{};
    const std::uint64_t filter = lib.new_(lib.buffer(settings_bytes(mode, wav.sample_rate, 10, 100.0f)), &status);
    EXPECT_EQ(status.code, 0);
    // rate / 100 is one 10 ms frame, 480 samples at 48 kHz, which matches the 10 ms duration in
    // the settings.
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

// Through the library with the embedded containers, at 48 kHz in 10 ms
// frames: noise alone (3 s) loses at least 10 dB after the start delay, and
// clean speech comes out at its own level (within 4 dB) with an SI-SDR of at
// least 20 dB against the input at the filter's delay.
TEST(EndToEnd, EmbeddedModelsRemoveNoiseAndKeepSpeech) {
    Library lib;
    WavFile noise = read_wav(std::string(MURMO_SAMPLES_DIR) + "/noise.wav");
    // Cut to at most 3 s, 144000 samples at 48 kHz.
    noise.samples.resize(std::min<std::size_t>(noise.samples.size(), 3 * 48000));
    const WavFile speech = read_wav(std::string(MURMO_SAMPLES_DIR) + "/clean.wav");
    ASSERT_EQ(noise.sample_rate, 48000u);
    ASSERT_EQ(speech.sample_rate, 48000u);
    // 48000 × 25 / 1000 = 1200 samples.
    const std::size_t start_delay = 48000 * start_delay_ms(10) / 1000;
    const struct {
        std::int32_t mode;
        const char* name;
    } modes[] = {{1, "voice isolation"}, {2, "noise cancellation"}};
    for (const auto& [mode, name] : modes) {
        SCOPED_TRACE(name);
        const std::vector<std::int16_t> quiet = clean(lib, mode, noise);
        ASSERT_EQ(quiet.size(), noise.samples.size() / 480 * 480);
        // The input is compared with the output 1200 samples later, so both energies cover the
        // same stretch of sound.
        const double attenuation = 10 * std::log10(energy(noise.samples, 0, quiet.size() - start_delay) /
                                                   energy(quiet, start_delay, quiet.size()));
        EXPECT_GE(attenuation, 10.0);

        const std::vector<std::int16_t> cleaned = clean(lib, mode, speech);
        // find_delay is given the start delay and 240 samples beyond it, 1200 and 1440 here. The
        // result may be fractional, and delayed shifts the input by it to form the reference.
        const double delay = find_delay(cleaned, speech.samples, start_delay, start_delay + 240, 2 * 48000);
        std::vector<double> reference = delayed(speech.samples, delay);
        reference.resize(cleaned.size());
        std::vector<double> output(cleaned.begin(), cleaned.end());
        // Scoring starts at 1200 + 480 = 1680, one frame past the start delay, so neither the
        // delay nor the first output frame is scored.
        const auto from = static_cast<std::ptrdiff_t>(start_delay + 480);
        const double sdr = si_sdr({output.begin() + from, output.end()}, {reference.begin() + from, reference.end()});
        EXPECT_GE(sdr, 20.0) << "delay " << delay;
        const double level = 10 * std::log10(energy(cleaned, from, cleaned.size()) /
                                              energy(speech.samples, from, cleaned.size()));
        EXPECT_NEAR(level, 0.0, 4.0) << "clean speech keeps its level";
        std::printf("%s: noise attenuation %.1f dB, clean speech SI-SDR %.1f dB and level %+.1f dB at a delay of "
                    "%.2f samples\n", name, attenuation, sdr, level, delay);
    }
}

}  // namespace
}  // namespace orvane_host
