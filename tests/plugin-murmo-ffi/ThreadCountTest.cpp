// An audio host loads plug-ins by the dozen and expects none of them to start
// threads: loading the library, creating filters in both modes and cleaning
// frames through them leaves the process with the threads it had before. No
// OPENBLAS_* or GOTO_* variable is set, so nothing in the environment holds a
// thread pool back.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/plugin-murmo-ffi/OrvaneLibrary.h"

extern char** environ;

namespace orvane_host {
namespace {

struct CloseDirectory {
    void operator()(DIR* directory) const { closedir(directory); }
};

std::size_t threadCount() {
    const std::unique_ptr<DIR, CloseDirectory> tasks(opendir("/proc/self/task"));
    if (!tasks) {
        throw std::runtime_error("cannot list /proc/self/task");
    }
    std::size_t count = 0;
    while (const dirent* entry = readdir(tasks.get())) {
        count += entry->d_name[0] != '.';
    }
    return count;
}

void unsetThreadPoolVariables() {
    std::vector<std::string> names;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (entry.starts_with("OPENBLAS_") || entry.starts_with("GOTO_")) {
            names.push_back(entry.substr(0, entry.find('=')));
        }
    }
    for (const std::string& name : names) {
        unsetenv(name.c_str());
    }
}

std::vector<std::int16_t> tone(std::uint32_t rate, std::size_t count) {
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(2 * M_PI * 220.0 * double(i) / rate) +
                                               double(int(i * 7919 % 2001) - 1000));
    }
    return samples;
}

TEST(ThreadCount, NoThreadFromLoadingCreatingOrProcessing) {
    unsetThreadPoolVariables();
    const std::size_t before = threadCount();

    const Library lib;
    EXPECT_EQ(threadCount(), before) << "after loading the library";

    {
        std::vector<Filter> filters;
        for (const std::uint32_t mode : {kVoiceIsolation, kNoiseCancellation}) {
            for (const std::uint32_t rate : {16000u, 48000u}) {
                filters.emplace_back(lib, mode, rate, 10, 80.0f);
            }
        }
        EXPECT_EQ(threadCount(), before) << "after creating filters";

        for (int frame = 0; frame < 200; ++frame) {
            for (std::size_t i = 0; i < filters.size(); ++i) {
                const std::uint32_t rate = i % 2 == 0 ? 16000 : 48000;
                const std::vector<std::int16_t> input = tone(rate, rate / 100);
                std::vector<std::int16_t> output(input.size());
                filters[i].process(input, output);
            }
        }
        EXPECT_EQ(threadCount(), before) << "after cleaning frames in both modes";
    }
    EXPECT_EQ(threadCount(), before) << "after freeing every filter";
}

}  // namespace
}  // namespace orvane_host
