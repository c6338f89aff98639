#include "examples/FilterDelay.h"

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

    std::size_t best_lag = 0;
    double best = 0;
    for (std::size_t lag = 0; lag + burst <= length && lag <= max_lag; ++lag) {
        double correlation = 0;
        for (std::size_t i = 0; i < burst; ++i) {
            correlation += double(input[i]) * output[i + lag];
        }
        if (correlation > best) {
            best = correlation;
            best_lag = lag;
        }
    }
    return best_lag;
}
