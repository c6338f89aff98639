// Runs the example host as a command: the options it must refuse, inputs that
// are not WAV files, and memory that does not grow with the input's length.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/WavFile.h"

extern char** environ;

namespace {

struct Outcome {
    int exit_code;
    std::string error;
    long max_rss_kb;
};

// Runs orvane_clean_wav with arguments, stopped after a minute (exit code
// 124); its standard error goes to a file.
Outcome clean_wav(std::vector<std::string> arguments) {
    const std::string error_path = ::testing::TempDir() + "clean_wav_stderr_" + std::to_string(getpid()) + ".txt";
    arguments.insert(arguments.begin(), {"/usr/bin/timeout", "60", ORVANE_CLEAN_WAV_PATH});
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    std::ifstream error(error_path);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            {std::istreambuf_iterator<char>(error), std::istreambuf_iterator<char>()}, usage.ru_maxrss};
}

std::string speech_like_wav(const char* name, std::uint32_t rate, double seconds) {
    WavFile wav{rate, std::vector<std::int16_t>(static_cast<std::size_t>(rate * seconds))};
    for (std::size_t i = 0; i < wav.samples.size(); ++i) {
        wav.samples[i] = static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * 180 * double(i) / rate) +
                                                   500 * std::sin(double(i * i % 7919)));
    }
    const std::string path = ::testing::TempDir() + name;
    write_wav(path, wav);
    return path;
}

TEST(CleanWav, RefusesOptionsOutOfRangeWithAClearMessage) {
    const std::string input = speech_like_wav("options.wav", 16000, 0.1);
    const std::string output = ::testing::TempDir() + "options-cleaned.wav";
    const struct {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"--frame-ms", "266"}, "--frame-ms is 10, 15, 20, 30 or 32, not 266"},
        {{"--frame-ms", "-246"}, "--frame-ms is 10, 15, 20, 30 or 32, not -246"},
        {{"--frame-ms", "40"}, "--frame-ms is 10, 15, 20, 30 or 32, not 40"},
        {{"--frame-ms", "10ms"}, "--frame-ms takes a number, not '10ms'"},
        {{"--level", "100.5"}, "--level is from 0 to 100, not 100.5"},
        {{"--level", "-1"}, "--level is from 0 to 100, not -1"},
        {{"--level", "nan"}, "--level is from 0 to 100, not nan"},
        {{"--level", ""}, "--level takes a number, not ''"},
        {{"--mode", "xx"}, "--mode is nc or vi, not 'xx'"},
        {{"--rate", "16000"}, "unknown option '--rate'"},
        {{"--mode"}, "expected INPUT.wav OUTPUT.wav and options with their values"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {input, output};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome run = clean_wav(arguments);
        EXPECT_EQ(run.exit_code, 2) << c.message;
        EXPECT_NE(run.error.find(c.message), std::string::npos) << run.error;
    }
    const Outcome accepted = clean_wav({input, output, "--frame-ms", "32", "--level", "0", "--mode", "vi"});
    EXPECT_EQ(accepted.exit_code, 0) << accepted.error;
    EXPECT_EQ(read_wav(output).samples.size(), 1600u);
}

TEST(CleanWav, RefusesInputsThatAreNotWavFilesWithoutReadingThemWhole) {
    const std::string output = ::testing::TempDir() + "refused-cleaned.wav";
    const std::string unsupported_rate = speech_like_wav("unsupported-rate.wav", 12000, 0.1);
    const struct {
        std::string input;
        const char* message;
    } cases[] = {
        {"/dev/zero", "/dev/zero: not a RIFF WAVE file"},
        {"/nonexistent/input.wav", "cannot open /nonexistent/input.wav"},
        {unsupported_rate, "Unsupported sample rate: 12000 Hz"},
    };
    for (const auto& c : cases) {
        const Outcome run = clean_wav({c.input, output});
        EXPECT_EQ(run.exit_code, 1) << c.message;
        EXPECT_NE(run.error.find(c.message), std::string::npos) << run.error;
    }
}

// Two minutes of 48 kHz audio are 11 MB of samples in and 11 MB out; reading
// and writing in blocks keeps the peak within a few MB of one second's.
TEST(CleanWav, MemoryDoesNotGrowWithTheInputLength) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory";
#endif
    const std::string output = ::testing::TempDir() + "long-cleaned.wav";
    const Outcome short_run = clean_wav({speech_like_wav("short.wav", 48000, 1), output, "--mode", "vi"});
    ASSERT_EQ(short_run.exit_code, 0) << short_run.error;
    const std::string long_input = speech_like_wav("long.wav", 48000, 120);
    const Outcome long_run = clean_wav({long_input, output, "--mode", "vi"});
    ASSERT_EQ(long_run.exit_code, 0) << long_run.error;
    std::printf("peak resident size: %ld kB for 1 s, %ld kB for 120 s\n", short_run.max_rss_kb, long_run.max_rss_kb);
    EXPECT_LT(long_run.max_rss_kb - short_run.max_rss_kb, 4096);
    EXPECT_EQ(read_wav(output).samples.size(), 120u * 48000u);
    std::remove(long_input.c_str());
    std::remove(output.c_str());
}

}  // namespace
