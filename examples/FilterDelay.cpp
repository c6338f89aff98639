#include "examples/FilterDelay.h"

#include <cmath>
#include <random>
#include <span>
#include <vector>

namespace {

// Long enough for any pipeline's delay at any accepted frame length.
constexpr std::size_t kMaxDelayMs = 100;
constexpr std::size_t kBurstMs = 50;

}  // namespace

std::size_t measure_filter_delay(const orvane_host::Exports& exports, std::uint32_t mode, std::uint32_t rate,
                                 std::uint8_t frame_ms) {
    const orvane_host::Filter filter(exports, mode, rate, frame_ms, 0.0f);
    const std::size_t frame = std::size_t(rate) * frame_ms / 1000;
    const std::size_t burst = std::size_t(rate) * kBurstMs / 1000;
    const std::size_t max_lag = std::size_t(rate) * kMaxDelayMs / 1000;
    const std::size_t length = (burst + max_lag + frame - 1) / frame * frame;

    std::vector<std::int16_t> input(length, 0), output(length);
    std::minstd_rand noise(1);
    std::uniform_int_distribution<int> sample(-8000, 8000);
    for (std::size_t i = 0; i < burst; ++i) {
        input[i] = static_cast<std::int16_t>(sample(noise));
    }
    for (std::size_t at = 0; at < length; at += frame) {
        filter.process(std::span(input).subspan(at, frame), std::span(output).subspan(at, frame));
    }

    const auto correlation = [&](std::size_t lag) {
        double sum = 0;
        for (std::size_t i = 0; i < burst; ++i) {
            sum += double(input[i]) * output[i + lag];
        }
        return sum;
    };
    std::size_t best_lag = 1;
    double best = correlation(1);
    for (std::size_t lag = 2; lag < max_lag; ++lag) {
        if (const double value = correlation(lag); value > best) {
            best = value;
            best_lag = lag;
        }
    }
    // The resamplers' delays are fractions of a sample: the peak of a
    // parabola through the best lag and its neighbours places it. Rounded
    // down unless within a quarter of a sample of the next whole one, the
    // output never leads the input by more than a quarter of a sample.
    const double before = correlation(best_lag - 1), after = correlation(best_lag + 1);
    const double curvature = before - 2 * best + after;
    const double offset = curvature < 0 ? 0.5 * (before - after) / curvature : 0.0;
    return static_cast<std::size_t>(std::floor(double(best_lag) + offset + 0.25));
}
