// orvane_clean_wav: cleans a mono 16-bit WAV file through liborvane's
// exported interface, one frame per call, reading and writing the file in
// blocks of frames so that memory stays the same for any length.
//
//   orvane_clean_wav INPUT.wav OUTPUT.wav [--mode nc|vi] [--level 0..100] [--frame-ms 10|15|20|30|32]
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/OrvaneHost.h"
#include "host/WavFile.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane_clean_wav INPUT.wav OUTPUT.wav [--mode nc|vi] [--level 0..100] [--frame-ms 10|15|20|30|32]";
constexpr std::uint8_t kFrameDurations[] = {10, 15, 20, 30, 32};
constexpr std::size_t kFramesPerBlock = 100;

struct Options {
    std::string input;
    std::string output;
    std::uint32_t mode = orvane_host::kNoiseCancellation;
    float level = 100.0f;
    std::uint8_t frame_ms = 10;
};

// The whole text as a number of type T, or std::invalid_argument naming the option.
template <class T>
T number(std::string_view flag, std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw std::invalid_argument(std::string(flag) + " takes a number, not '" + std::string(text) + "'");
    }
    return value;
}

Options parse(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0) {
        throw std::invalid_argument("expected INPUT.wav OUTPUT.wav and options with their values");
    }
    Options options{argv[1], argv[2]};
    for (int i = 3; i < argc; i += 2) {
        const std::string_view flag = argv[i], value = argv[i + 1];
        if (flag == "--mode") {
            if (value != "nc" && value != "vi") {
                throw std::invalid_argument("--mode is nc or vi, not '" + std::string(value) + "'");
            }
            options.mode = value == "vi" ? orvane_host::kVoiceIsolation : orvane_host::kNoiseCancellation;
        } else if (flag == "--level") {
            options.level = number<float>(flag, value);
            if (!(options.level >= 0.0f && options.level <= 100.0f)) {
                throw std::invalid_argument("--level is from 0 to 100, not " + std::string(value));
            }
        } else if (flag == "--frame-ms") {
            const int frame_ms = number<int>(flag, value);
            if (std::find(std::begin(kFrameDurations), std::end(kFrameDurations), frame_ms) ==
                std::end(kFrameDurations)) {
                throw std::invalid_argument("--frame-ms is 10, 15, 20, 30 or 32, not " + std::string(value));
            }
            options.frame_ms = static_cast<std::uint8_t>(frame_ms);
        } else {
            throw std::invalid_argument("unknown option '" + std::string(flag) + "'");
        }
    }
    return options;
}

void show_progress(std::uint64_t done, std::uint64_t total) {
    constexpr int kWidth = 40;
    const int filled = static_cast<int>(kWidth * done / std::max<std::uint64_t>(total, 1));
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(),
                 static_cast<int>(100 * done / std::max<std::uint64_t>(total, 1)));
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "orvane_clean_wav: " << error.what() << '\n' << kUsage << '\n';
        return 2;
    }
    try {
        WavReader reader(options.input);
        const orvane_host::Filter filter(orvane_host::linked_exports(), options.mode, reader.sample_rate(),
                                         options.frame_ms, options.level);
        WavWriter writer(options.output, reader.sample_rate());

        const std::size_t frame = std::size_t(reader.sample_rate()) * options.frame_ms / 1000;
        const std::uint64_t frames = (reader.sample_count() + frame - 1) / frame;
        const bool long_file = reader.sample_count() > std::uint64_t(reader.sample_rate()) * 10;
        std::vector<std::int16_t> input(kFramesPerBlock * frame), output(kFramesPerBlock * frame);
        std::uint64_t done = 0;
        const auto start = std::chrono::steady_clock::now();
        while (const std::size_t count = reader.read(input)) {
            // The last frame is completed with silence and cut back to the file's length.
            const std::size_t block = (count + frame - 1) / frame * frame;
            std::fill(input.begin() + static_cast<std::ptrdiff_t>(count),
                      input.begin() + static_cast<std::ptrdiff_t>(block), 0);
            for (std::size_t at = 0; at < block; at += frame) {
                filter.process(std::span(input).subspan(at, frame), std::span(output).subspan(at, frame));
            }
            writer.write(std::span(output).first(count));
            done += block / frame;
            if (long_file) {
                show_progress(done, frames);
            }
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        writer.close();
        if (long_file) {
            std::fputc('\n', stderr);
        }
        const double seconds = double(reader.sample_count()) / reader.sample_rate();
        std::printf("%s: frames: %llu, seconds: %.2f, real-time factor: %.4f\n", options.output.c_str(),
                    static_cast<unsigned long long>(frames), seconds, seconds > 0 ? elapsed / seconds : 0.0);
    } catch (const std::exception& error) {
        std::cerr << "orvane_clean_wav: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
