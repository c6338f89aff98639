// orvane_clean_wav: cleans a mono 16-bit WAV file through liborvane's
// exported interface, one frame per call, reading and writing the file in
// blocks of frames so that memory stays the same for any length. The output
// replaces OUTPUT only once it is complete.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "examples/FilterDelay.h"
#include "examples/ReplacingOutput.h"
#include "host/OrvaneHost.h"
#include "host/WavFile.h"

namespace {

constexpr const char* kUsage = "usage: orvane_clean_wav [options] INPUT.wav OUTPUT.wav";
constexpr const char* kHelp =
    "Cleans the speech in a mono 16-bit PCM WAV file (8000, 16000, 24000, 32000,\n"
    "44100 or 48000 Hz) and writes it to OUTPUT.wav, which is replaced only when\n"
    "the whole file has been cleaned. A data chunk whose size is 0 or 0xFFFFFFFF\n"
    "(as written to a pipe, whose length is not known) is read to the end of the\n"
    "file; so is one that declares more than the file holds (as sox writes to a\n"
    "pipe), with a warning.\n"
    "\n"
    "options:\n"
    "  --mode nc|vi       nc: noise cancellation, vi: voice isolation (default: nc)\n"
    "  --level 0..100     noise-suppression level; 0 passes the input through,\n"
    "                     except that at 44100 and 48000 Hz the output, as at\n"
    "                     every level, carries nothing above 16 kHz (default: 100)\n"
    "  --frame-ms N       frame length given to the filter: 10, 15, 20, 30 or 32\n"
    "                     (default: 10)\n"
    "  --raw-stream       write the filter's output stream as it comes: it starts\n"
    "                     late by the filter's delay and the input's last samples\n"
    "                     are missing (default: off; the output lines up with the\n"
    "                     input to within half a sample and has its length)\n"
    "  --quiet            print neither progress nor the summary (default: off;\n"
    "                     progress is shown only when standard error is a terminal)\n"
    "  -h, --help         print this text and exit\n"
    "\n"
    "exit status: 0 cleaned, 1 reading the input, the filter or writing the output\n"
    "failed, 2 bad arguments (an OUTPUT.wav that cannot be written included); ended\n"
    "by a signal before OUTPUT.wav is replaced, it ends by that signal and leaves\n"
    "OUTPUT.wav as it was; once OUTPUT.wav is replaced, a closed standard output\n"
    "does not fail the run\n";
// The only frame lengths set_value accepts for --frame-ms.
constexpr std::uint8_t kFrameDurations[] = {10, 15, 20, 30, 32};
// The buffers hold this many frames whatever the file's length: at 48000 Hz and 10 ms that is
// 48000 samples each.
constexpr std::size_t kFramesPerBlock = 100;

// Defaults match those given in kHelp.
struct Options {
    std::string input;
    std::string output;
    std::uint32_t mode = orvane_host::kNoiseCancellation;
    float level = 100.0f;
    std::uint8_t frame_ms = 10;
    bool raw_stream = false;
    bool quiet = false;
    bool help = false;
};

// The whole text as a number of type T, or std::invalid_argument naming the option.
template <class T>
T number(std::string_view flag, std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text such as "10ms"; from_chars also takes no leading '+' or
    // whitespace.
    if (error != std::errc() || end != text.data() + text.size()) {
        throw std::invalid_argument(std::string(flag) + " takes a number, not '" + std::string(text) + "'");
    }
    return value;
}

void set_value(Options& options, std::string_view flag, std::string_view value) {
    if (flag == "--mode") {
        if (value != "nc" && value != "vi") {
            throw std::invalid_argument("--mode is nc or vi, not '" + std::string(value) + "'");
        }
        options.mode = value == "vi" ? orvane_host::kVoiceIsolation : orvane_host::kNoiseCancellation;
    } else if (flag == "--level") {
        options.level = number<float>(flag, value);
        // Written as a negation so that a parsed NaN, for which both comparisons are false, is
        // also refused.
        if (!(options.level >= 0.0f && options.level <= 100.0f)) {
            throw std::invalid_argument("--level is from 0 to 100, not " + std::string(value));
        }
    } else {
        // A well-formed number outside the list, such as 25, still throws.
        const int frame_ms = number<int>(flag, value);
        if (std::find(std::begin(kFrameDurations), std::end(kFrameDurations), frame_ms) ==
            std::end(kFrameDurations)) {
            throw std::invalid_argument("--frame-ms is 10, 15, 20, 30 or 32, not " + std::string(value));
        }
        options.frame_ms = static_cast<std::uint8_t>(frame_ms);
    }
}

// Throws std::invalid_argument naming the first argument at fault.
Options parse(int argc, char** argv) {
    Options options;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // --help does not end the scan: a later bad argument still throws and the run exits with
        // 2.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--raw-stream") {
            options.raw_stream = true;
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--mode" || argument == "--level" || argument == "--frame-ms") {
            if (i + 1 == argc) {
                throw std::invalid_argument(std::string(argument) + " needs a value");
            }
            // The increment consumes the value whatever it looks like: "--level --quiet" hands
            // "--quiet" to number, which throws.
            set_value(options, argument, argv[++i]);
        } else if (argument.starts_with("--")) {
            throw std::invalid_argument("unknown option '" + std::string(argument) + "'");
        } else {
            paths.emplace_back(argument);
        }
    }
    // With --help the paths are not required, but two given paths are still stored.
    if (!options.help && paths.size() != 2) {
        throw std::invalid_argument("expected INPUT.wav OUTPUT.wav and options with their values");
    }
    if (paths.size() == 2) {
        options.input = paths[0];
        options.output = paths[1];
    }
    return options;
}

void show_progress(std::uint64_t done, std::uint64_t total) {
    constexpr int kWidth = 40;
    // The max guards against a total of 0. For example, done 50 of 200 fills 10 of 40 cells and
    // shows 25%.
    const int filled = static_cast<int>(kWidth * done / std::max<std::uint64_t>(total, 1));
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(),
                 static_cast<int>(100 * done / std::max<std::uint64_t>(total, 1)));
}

// Handed back to main for the summary line.
struct Run {
    // The input's samples.
    std::uint64_t samples;
    // Frames given to the filter, including those that are only padding or trailing silence.
    std::uint64_t frames;
    // The samples dropped from the front of the filter's stream.
    std::uint64_t delay;
};

// Cleans the input into the output.
// Throws std::runtime_error when reading or writing fails and
// orvane_host::CallFailed when the library refuses a call.
Run clean(const Options& options, WavReader& reader, WavWriter& writer) {
    const orvane_host::Exports exports = orvane_host::linked_exports();
    const std::uint32_t rate = reader.sample_rate();
    const orvane_host::Filter filter(exports, options.mode, rate, options.frame_ms, options.level);
    // Aligned, the first `delay` samples the filter gives are dropped and
    // silence after the input brings out its last samples.
    const std::uint64_t delay =
        options.raw_stream ? 0 : measure_filter_delay(exports, options.mode, rate, options.frame_ms);

    // The division truncates: 16000 Hz at 10 ms gives 160 samples, and 44100 Hz at 15 ms gives
    // 661.
    const std::size_t frame = std::size_t(rate) * options.frame_ms / 1000;
    // Progress needs the length up front, which a streamed input leaves open.
    const std::uint64_t expected = reader.sample_count().value_or(0);
    // A rounded-up count of frames: expected 16000, delay 320 and frame 160 give 102 frames to
    // cover input plus delay.
    const std::uint64_t frames = (expected + delay + frame - 1) / frame;
    // The bar needs a terminal on standard error and more than ten seconds of input.
    const bool progress = !options.quiet && isatty(STDERR_FILENO) && expected > std::uint64_t(rate) * 10;
    std::vector<std::int16_t> input(kFramesPerBlock * frame), output(kFramesPerBlock * frame);
    // length counts the samples read: the input's length once a read gives
    // none.
    std::uint64_t length = 0, fed = 0, skipped = 0, written = 0, done = 0;
    while (true) {
        const std::size_t count = reader.read(input);
        length += count;
        // A read that gives nothing ends the loop only once every input sample is written; until
        // then, silent blocks are fed to bring out the delayed tail.
        if (count == 0 && written == length) {
            break;
        }
        // With data, count is rounded up to whole frames, so count 1000 at frame 160 gives 1120.
        // Without data, enough silence to cover the delay still owed is fed, capped at the buffer:
        // length 16000, delay 320 and fed 16000 give 320.
        const std::size_t block =
            count > 0 ? (count + frame - 1) / frame * frame
                      : std::min<std::uint64_t>(input.size(), (length + delay - fed + frame - 1) / frame * frame);
        // Zeroes the buffer from count to block, which pads a last partial frame or makes a whole
        // silent block when count is 0.
        std::fill(input.begin() + static_cast<std::ptrdiff_t>(count),
                  input.begin() + static_cast<std::ptrdiff_t>(block), 0);
        for (std::size_t at = 0; at < block; at += frame) {
            // block is a whole number of frames, so each subspan is exactly one frame.
            filter.process(std::span(input).subspan(at, frame), std::span(output).subspan(at, frame));
        }
        fed += block;
        // Output is dropped until skipped reaches delay: with a delay of 320, the first block
        // loses its first 320 samples.
        const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(delay - skipped, block));
        skipped += skip;
        // Writes stop at the number of samples read, so the aligned output gets the input's
        // length.
        const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(block - skip, length - written));
        writer.write(std::span(output).subspan(skip, keep));
        written += keep;
        // Counts every frame fed, including padding and silence.
        done += block / frame;
        if (progress) {
            show_progress(done, frames);
        }
    }
    if (progress) {
        std::fputc('\n', stderr);
    }
    // length is the total of samples read, which gives the input's true length also when the
    // header left it open.
    return {length, done, delay};
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const std::exception& error) {
        // Argument errors exit with 2 and show the usage line.
        std::cerr << "orvane_clean_wav: " << error.what() << '\n' << kUsage << " (--help for more)\n";
        return 2;
    }
    if (options.help) {
        std::cout << kUsage << "\n\n" << kHelp;
        return 0;
    }
    // Exits with 2 before the output is created or the input opened.
    if (is_same_file(options.input, options.output)) {
        std::cerr << "orvane_clean_wav: " << options.output << " is the input file " << options.input
                  << "; give another output\n";
        return 2;
    }
    remove_output_on_interrupt("orvane_clean_wav: stopped by a signal; the output was left as it was\n");
    std::optional<ReplacingOutput> output;
    try {
        // An output that cannot be set up counts as a bad argument (exit 2), as kHelp states.
        output.emplace(options.output);
    } catch (const std::exception& error) {
        std::cerr << "orvane_clean_wav: " << error.what() << '\n';
        return 2;
    }
    try {
        WavReader reader(options.input);
        WavWriter writer(output->temporary_path(), reader.sample_rate(), options.output);
        const auto start = std::chrono::steady_clock::now();
        const Run run = clean(options, reader, writer);
        // The measured time covers clean only, not closing or committing.
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The file is closed before the warning and the commit, so commit only ever sees a
        // finished file.
        writer.close();
        // Whether the data chunk was short is known only after the whole input has been read.
        if (const std::optional<WavReader::ShortData> short_data = reader.short_data()) {
            std::cerr << "orvane_clean_wav: warning: " << options.input << ": the data chunk declares "
                      << short_data->declared_bytes << " bytes and the file holds " << short_data->held_bytes
                      << "; read to its end\n";
        }
        // Reached only after reading, cleaning and closing have all succeeded; any throw before
        // this skips commit.
        output->commit();
        // The output is in place: a reader of standard output that has gone
        // no longer fails the run.
        std::signal(SIGPIPE, SIG_IGN);
        if (!options.quiet) {
            // Seconds come from the samples read: 480000 samples at 48000 Hz give 10.00.
            const double seconds = double(run.samples) / reader.sample_rate();
            std::printf("%s: frames: %llu, seconds: %.2f", options.output.c_str(),
                        static_cast<unsigned long long>(run.frames), seconds);
            // The time includes starting the filter, which outweighs cleaning
            // less than a second of audio.
            if (seconds >= 1) {
                // For example, 2 s elapsed over 10 s of audio prints 0.2000.
                std::printf(", real-time factor: %.4f", elapsed / seconds);
            }
            std::printf(", delay removed: %llu samples\n", static_cast<unsigned long long>(run.delay));
        }
    } catch (const std::exception& error) {
        // Any std::exception from reading, the filter, writing or committing ends with exit status
        // 1.
        std::cerr << "orvane_clean_wav: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
