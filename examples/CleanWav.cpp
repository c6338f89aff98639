// orvane_clean_wav: cleans a mono 16-bit WAV file through liborvane's
// exported interface, one frame per call.
//
//   orvane_clean_wav INPUT.wav OUTPUT.wav [--mode nc|vi] [--level 0..100] [--frame-ms 10|15|20|30|32]
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "examples/OrvaneApi.h"
#include "examples/WavFile.h"

namespace {

struct Options {
    std::string input;
    std::string output;
    std::int32_t mode = 2;
    float level = 100.0f;
    std::uint8_t frame_ms = 10;
};

void put_big_endian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

ByteBuffer to_buffer(const std::string& bytes) {
    CallStatus status{};
    const ByteBuffer buffer = orvane_bytebuffer_from_bytes(
        {static_cast<std::int32_t>(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data())}, &status);
    if (status.code != 0) {
        throw std::runtime_error("cannot make an argument buffer");
    }
    return buffer;
}

// Throws with the library's text when the call failed; frees the error buffer.
void check(CallStatus& status, const char* what) {
    if (status.code == 0) {
        return;
    }
    std::string text(reinterpret_cast<const char*>(status.error_buf.data), status.error_buf.len);
    if (status.code == 1 && text.size() >= 8) {
        text = text.substr(8);  // a FilterError: variant number and length, then its text
    }
    CallStatus free_status{};
    orvane_bytebuffer_free(status.error_buf, &free_status);
    throw std::runtime_error(std::string(what) + ": " + text);
}

std::string sample_buffer(std::int16_t* samples, std::size_t count) {
    std::string bytes;
    put_big_endian(bytes, reinterpret_cast<std::uintptr_t>(samples), 8);
    put_big_endian(bytes, count, 8);
    return bytes;
}

Options parse(int argc, char** argv) {
    if (argc < 3) {
        throw std::invalid_argument("usage");
    }
    Options options{argv[1], argv[2]};
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc) {
            throw std::invalid_argument("usage");
        }
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--mode" && (value == "nc" || value == "vi")) {
            options.mode = value == "vi" ? 1 : 2;
        } else if (flag == "--level") {
            options.level = std::stof(value);
        } else if (flag == "--frame-ms") {
            options.frame_ms = static_cast<std::uint8_t>(std::stoi(value));
        } else {
            throw std::invalid_argument("usage");
        }
    }
    return options;
}

void show_progress(std::size_t done, std::size_t total) {
    constexpr int kWidth = 40;
    const int filled = static_cast<int>(kWidth * done / std::max<std::size_t>(total, 1));
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(),
                 static_cast<int>(100 * done / std::max<std::size_t>(total, 1)));
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const std::exception&) {
        std::cerr << "usage: orvane_clean_wav INPUT.wav OUTPUT.wav [--mode nc|vi] [--level 0..100] "
                     "[--frame-ms 10|15|20|30|32]\n";
        return 2;
    }
    try {
        WavFile wav = read_wav(options.input);
        std::string settings;
        put_big_endian(settings, static_cast<std::uint32_t>(options.mode), 4);
        put_big_endian(settings, wav.sample_rate, 4);
        put_big_endian(settings, options.frame_ms, 1);
        put_big_endian(settings, std::bit_cast<std::uint32_t>(options.level), 4);

        CallStatus status{};
        const std::uint64_t filter = orvane_fn_constructor_murmotarnfilter_new(to_buffer(settings), &status);
        check(status, "cannot create the filter");

        const std::size_t frame = std::size_t(wav.sample_rate) * options.frame_ms / 1000;
        const std::size_t frames = (wav.samples.size() + frame - 1) / frame;
        const bool long_file = wav.samples.size() > std::size_t(wav.sample_rate) * 10;
        std::vector<std::int16_t> input(frame), output(frame);
        WavFile cleaned{wav.sample_rate, {}};
        cleaned.samples.reserve(frames * frame);
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t f = 0; f < frames; ++f) {
            const std::size_t at = f * frame;
            const std::size_t count = std::min(frame, wav.samples.size() - at);
            std::fill(std::copy_n(wav.samples.begin() + static_cast<std::ptrdiff_t>(at), count, input.begin()),
                      input.end(), 0);
            const std::uint64_t reference = orvane_fn_clone_murmotarnfilter(filter, &status);
            orvane_fn_method_murmotarnfilter_process(reference, to_buffer(sample_buffer(input.data(), frame)),
                                                     to_buffer(sample_buffer(output.data(), frame)), &status);
            check(status, "cannot process a frame");
            cleaned.samples.insert(cleaned.samples.end(), output.begin(),
                                   output.begin() + static_cast<std::ptrdiff_t>(count));
            if (long_file && (f % 100 == 0 || f + 1 == frames)) {
                show_progress(f + 1, frames);
            }
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        orvane_fn_free_murmotarnfilter(filter, &status);
        check(status, "cannot release the filter");
        if (long_file) {
            std::fputc('\n', stderr);
        }
        write_wav(options.output, cleaned);
        const double seconds = double(wav.samples.size()) / wav.sample_rate;
        std::printf("%s: frames: %zu, seconds: %.2f, real-time factor: %.4f\n", options.output.c_str(), frames,
                    seconds, seconds > 0 ? elapsed / seconds : 0.0);
    } catch (const std::exception& error) {
        std::cerr << "orvane_clean_wav: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
