// Runs the example host as a command: the options it must refuse, inputs that
// are not WAV files, memory that does not grow with the input's length, files
// it must never harm, and an output that lines up with the input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/WavFile.h"

extern char** environ;

namespace {

struct Outcome {
    int exit_code;
    std::string error;
    long max_rss_kb;
    std::string output;
    // The signal that ended the run, 0 when it exited.
    int signal = 0;
};

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Who runs a child: the test's own user, or one without the rights of the
// files' owner. Run as root, that user is nobody; run as anyone else, the
// test's own user already lacks the rights the test takes away.
enum class User { same, unprivileged };

// What a child meets beyond its arguments.
struct Conditions {
    User user = User::same;
    // The largest file it may write (ulimit -f), in bytes.
    rlim_t file_size_limit = RLIM_INFINITY;
    // SIGXFSZ ignored, as a shell's trap '' XFSZ leaves it.
    bool file_size_signal_ignored = false;
    // Its standard output a pipe whose reader has gone, as in `... | true`.
    bool output_reader_gone = false;
};

struct Ids {
    uid_t uid;
    gid_t gid;
};

// The user nobody and its group.
Ids nobody() {
    const passwd* entry = getpwnam("nobody");
    return entry != nullptr ? Ids{entry->pw_uid, entry->pw_gid} : Ids{65534, 65534};
}

// A running orvane_clean_wav whose standard output and error go to files.
class Child {
public:
    // Runs in folder when one is given; under `timeout` the run is stopped
    // after a minute (exit code 124). It leaves no core file.
    Child(std::vector<std::string> arguments, const std::string& folder = "", bool timeout = true,
          const Conditions& conditions = {})
        : output_path_(::testing::TempDir() + "clean_wav_stdout_" + std::to_string(getpid()) + ".txt"),
          error_path_(::testing::TempDir() + "clean_wav_stderr_" + std::to_string(getpid()) + ".txt") {
        arguments.insert(arguments.begin(), ORVANE_CLEAN_WAV_PATH);
        if (timeout) {
            arguments.insert(arguments.begin(), {"/usr/bin/timeout", "60"});
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const bool drop = conditions.user == User::unprivileged && geteuid() == 0;
        const Ids unprivileged = nobody();
        const rlimit no_core{0, 0};
        const rlimit file_size{conditions.file_size_limit, conditions.file_size_limit};
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        // Both ends close on exec; standard output, a copy, stays open.
        int reader_gone[2] = {-1, -1};
        EXPECT_EQ(pipe2(reader_gone, O_CLOEXEC), 0);
        // Only async-signal-safe calls between fork and exec.
        pid_ = fork();
        if (pid_ == 0) {
            const int error = open(error_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int output = conditions.output_reader_gone
                                   ? reader_gone[1]
                                   : open(output_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (error < 0 || output < 0 || dup2(error, STDERR_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
                (!folder.empty() && chdir(folder.c_str()) != 0) ||
                setrlimit(RLIMIT_CORE, &no_core) != 0 ||
                (file_size.rlim_cur != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &file_size) != 0) ||
                (conditions.file_size_signal_ignored && sigaction(SIGXFSZ, &ignore, nullptr) != 0) ||
                (drop && (setgroups(0, nullptr) != 0 || setgid(unprivileged.gid) != 0 ||
                          setuid(unprivileged.uid) != 0))) {
                _exit(127);
            }
            execve(argv[0], argv.data(), environ);
            _exit(127);
        }
        EXPECT_GT(pid_, 0);
        close(reader_gone[0]);
        close(reader_gone[1]);
    }

    pid_t pid() const { return pid_; }

    // True while the child has not ended; it is not reaped.
    bool running() const {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

    Outcome wait() {
        int status = 0;
        rusage usage{};
        wait4(pid_, &status, 0, &usage);
        Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(error_path_), usage.ru_maxrss,
                        read_file(output_path_), WIFSIGNALED(status) ? WTERMSIG(status) : 0};
        std::remove(error_path_.c_str());
        std::remove(output_path_.c_str());
        return outcome;
    }

private:
    std::string output_path_;
    std::string error_path_;
    pid_t pid_ = 0;
};

Outcome clean_wav(std::vector<std::string> arguments, const std::string& folder = "",
                  const Conditions& conditions = {}) {
    return Child(std::move(arguments), folder, true, conditions).wait();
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
        {{"--mode"}, "--mode needs a value"},
        {{"--frame-ms"}, "--frame-ms needs a value"},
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
    // Under a second of audio, starting the filter would outweigh the
    // cleaning in a real-time factor.
    EXPECT_NE(accepted.output.find("seconds: 0.10, delay removed: "), std::string::npos) << accepted.output;
}

TEST(CleanWav, RefusesInputsThatAreNotWavFilesWithoutReadingThemWhole) {
    const std::string output = ::testing::TempDir() + "refused-cleaned.wav";
    const std::string unsupported_rate = speech_like_wav("unsupported-rate.wav", 12000, 0.1);
    const struct {
        std::string input;
        const char* message;
    } cases[] = {
        {"/dev/zero", "/dev/zero: not a RIFF WAVE file"},
        {"/nonexistent/input.wav", "cannot open /nonexistent/input.wav: No such file or directory"},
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
    EXPECT_EQ(long_run.error, "") << "no progress when standard error is not a terminal";
    EXPECT_NE(long_run.output.find("seconds: 120.00, real-time factor: "), std::string::npos) << long_run.output;
    EXPECT_EQ(read_wav(output).samples.size(), 120u * 48000u);
    std::remove(long_input.c_str());
    std::remove(output.c_str());
}

namespace fs = std::filesystem;

// An empty folder of its own for a case.
fs::path case_folder(const std::string& name) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("clean_wav_files_" + std::to_string(getpid())) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Removes the folder, and the folder of all cases once empty.
void remove_case_folder(const fs::path& folder) {
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder);
    std::error_code not_empty;
    fs::remove(folder.parent_path(), not_empty);
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every case starts from a folder holding in.wav and runs there: the input
// is never harmed, an older output survives every failure, and no temporary
// file is left behind. An output that cannot be written is refused before
// any audio is cleaned.
TEST(CleanWav, NeverHarmsTheInputNorAnOlderOutput) {
    const std::string wav_path = speech_like_wav(("files-" + std::to_string(getpid()) + ".wav").c_str(), 16000, 0.5);
    const std::string wav = read_file(wav_path);
    std::remove(wav_path.c_str());
    const std::string older = "an older output";
    // The input as written to a pipe, its data chunk's size left open.
    const auto streamed = [&](const char* size) {
        return [&wav, &older, size](const fs::path& f) {
            write_file(f / "streamed.wav", wav.substr(0, 40) + std::string(size, 4) + wav.substr(44));
            write_file(f / "out.wav", older);
        };
    };
    // For a user other than the files' owner: the folder takes new files
    // from anyone, the older output may only be read.
    const auto read_only = [&](const fs::path& f) {
        fs::permissions(f / "in.wav", fs::perms::others_read, fs::perm_options::add);
        write_file(f / "out.wav", older);
        fs::permissions(f / "out.wav", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(f, fs::perms::all);
    };
    const auto older_output = [&](const fs::path& f) { write_file(f / "out.wav", older); };
    // The older output given to another user, with permissions of its own.
    const auto owned_by_nobody = [&](const fs::path& f) {
        write_file(f / "out.wav", older);
        fs::permissions(f / "out.wav", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const Ids owner = nobody();
        static_cast<void>(chown((f / "out.wav").c_str(), owner.uid, owner.gid));
    };
    const auto folder_read_only = [](const fs::path& f) {
        fs::permissions(f, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    };
    // An output name as long as the file system takes, and one a byte longer.
    const long name_max = pathconf(::testing::TempDir().c_str(), _PC_NAME_MAX);
    ASSERT_GT(name_max, 8);
    const std::string longest = std::string(static_cast<std::size_t>(name_max) - 4, 'a') + ".wav";
    const std::string too_long = 'a' + longest;
    const std::string too_long_message = "cannot write " + too_long +
                                         ": File name too long: the file system takes names of up to " +
                                         std::to_string(name_max) + " bytes";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        std::vector<std::string> arguments;
        // 128 + the signal that ended the run, as a shell gives it.
        int exit_code;
        const char* message;
        std::set<std::string> files;
        // A file that must still hold the older output, one that must hold
        // the cleaned input (and keep the older one's owner, group and
        // permissions).
        const char* kept;
        const char* cleaned;
        Conditions conditions = {};
    } cases[] = {
        {"same path", [](const fs::path&) {}, {"in.wav", "in.wav"}, 2,
         "in.wav is the input file in.wav; give another output", {"in.wav"}, nullptr, nullptr},
        {"dot slash", [](const fs::path&) {}, {"in.wav", "./in.wav"}, 2, "./in.wav is the input file in.wav",
         {"in.wav"}, nullptr, nullptr},
        {"through the parent", [](const fs::path&) {}, {"in.wav", "../through the parent/in.wav"}, 2,
         "is the input file in.wav", {"in.wav"}, nullptr, nullptr},
        {"symbolic link", [](const fs::path& f) { fs::create_symlink("in.wav", f / "link.wav"); },
         {"in.wav", "link.wav"}, 2, "link.wav is the input file in.wav", {"in.wav", "link.wav"}, nullptr, nullptr},
        {"input through a symbolic link", [](const fs::path& f) { fs::create_symlink("in.wav", f / "link.wav"); },
         {"link.wav", "in.wav"}, 2, "in.wav is the input file link.wav", {"in.wav", "link.wav"}, nullptr, nullptr},
        {"hard link", [](const fs::path& f) { fs::create_hard_link(f / "in.wav", f / "hard.wav"); },
         {"in.wav", "hard.wav"}, 2, "hard.wav is the input file in.wav", {"in.wav", "hard.wav"}, nullptr, nullptr},
        {"no audio",
         [&](const fs::path& f) {
             write_file(f / "cut.wav", wav.substr(0, 44));
             write_file(f / "out.wav", older);
         },
         {"cut.wav", "out.wav"}, 1, "cut.wav: no audio: the data chunk declares 16000 bytes and the file holds 0",
         {"in.wav", "cut.wav", "out.wav"}, "out.wav", nullptr},
        {"output folder missing", [](const fs::path&) {}, {"in.wav", "missing/out.wav"}, 2,
         "cannot write missing/out.wav: No such file or directory", {"in.wav"}, nullptr, nullptr},
        {"output a folder", [](const fs::path& f) { fs::create_directory(f / "out.wav"); }, {"in.wav", "out.wav"}, 2,
         "cannot write out.wav: Is a directory", {"in.wav", "out.wav"}, nullptr, nullptr},
        {"output name too long", [](const fs::path&) {}, {"in.wav", too_long}, 2, too_long_message.c_str(),
         {"in.wav"}, nullptr, nullptr},
        {"output name as long as the file system takes", [](const fs::path&) {}, {"in.wav", longest}, 0, "",
         {"in.wav", longest}, nullptr, longest.c_str()},
        {"output path empty", [](const fs::path&) {}, {"in.wav", ""}, 2,
         "cannot write \"\": No such file or directory", {"in.wav"}, nullptr, nullptr},
        {"output read-only", read_only, {"in.wav", "out.wav"}, 2, "cannot write out.wav: Permission denied",
         {"in.wav", "out.wav"}, "out.wav", nullptr, {.user = User::unprivileged}},
        {"output folder read-only", folder_read_only, {"in.wav", "out.wav"}, 2,
         "cannot write out.wav: Permission denied", {"in.wav"}, nullptr, nullptr, {.user = User::unprivileged}},
        {"output over the file-size limit", older_output, {"in.wav", "out.wav"}, 128 + SIGXFSZ,
         "stopped by a signal; the output was left as it was", {"in.wav", "out.wav"}, "out.wav", nullptr,
         {.file_size_limit = 8192}},
        {"output over the file-size limit, SIGXFSZ ignored", older_output, {"in.wav", "out.wav"}, 1,
         "orvane_clean_wav: cannot write out.wav: File too large\n", {"in.wav", "out.wav"}, "out.wav", nullptr,
         {.file_size_limit = 8192, .file_size_signal_ignored = true}},
        {"data size 0", streamed("\0\0\0\0"), {"streamed.wav", "out.wav"}, 0, "",
         {"in.wav", "streamed.wav", "out.wav"}, nullptr, "out.wav"},
        {"data size 0xFFFFFFFF", streamed("\xff\xff\xff\xff"), {"streamed.wav", "out.wav"}, 0, "",
         {"in.wav", "streamed.wav", "out.wav"}, nullptr, "out.wav"},
        {"data size 0x7FFFF000", streamed("\x00\xf0\xff\x7f"), {"streamed.wav", "out.wav"}, 0,
         "warning: streamed.wav: the data chunk declares 2147479552 bytes and the file holds 16000; read to its end",
         {"in.wav", "streamed.wav", "out.wav"}, nullptr, "out.wav"},
        {"older output replaced", [&](const fs::path& f) { write_file(f / "out.wav", older); },
         {"in.wav", "out.wav"}, 0, "", {"in.wav", "out.wav"}, nullptr, "out.wav"},
        {"older output of another user", owned_by_nobody, {"in.wav", "out.wav"}, 0, "", {"in.wav", "out.wav"},
         nullptr, "out.wav"},
        {"standard output's reader gone", older_output, {"in.wav", "out.wav"}, 0, "", {"in.wav", "out.wav"}, nullptr,
         "out.wav", {.output_reader_gone = true}},
        {"output through a symbolic link",
         [&](const fs::path& f) {
             write_file(f / "target.wav", older);
             fs::create_symlink("target.wav", f / "link.wav");
         },
         {"in.wav", "link.wav"}, 0, "", {"in.wav", "link.wav", "target.wav"}, nullptr, "target.wav"},
        {"output a symbolic link to a missing file",
         [](const fs::path& f) { fs::create_symlink("target.wav", f / "link.wav"); }, {"in.wav", "link.wav"}, 0, "",
         {"in.wav", "link.wav", "target.wav"}, nullptr, "target.wav"},
    };
    for (const auto& c : cases) {
        const fs::path folder = case_folder(c.name);
        write_file(folder / "in.wav", wav);
        c.prepare(folder);
        struct stat older_status{};
        const bool had_older = c.cleaned != nullptr && stat((folder / c.cleaned).c_str(), &older_status) == 0;
        const Outcome run = clean_wav(c.arguments, folder.string(), c.conditions);
        EXPECT_EQ(run.signal != 0 ? 128 + run.signal : run.exit_code, c.exit_code) << c.name << ": " << run.error;
        EXPECT_NE(run.error.find(c.message), std::string::npos) << c.name << ": " << run.error;
        EXPECT_EQ(names_in(folder), c.files) << c.name;
        EXPECT_EQ(read_file(folder / "in.wav"), wav) << c.name;
        if (c.kept != nullptr) {
            EXPECT_EQ(read_file(folder / c.kept), older) << c.name;
        }
        if (c.cleaned != nullptr) {
            EXPECT_EQ(read_wav((folder / c.cleaned).string()).samples.size(), 8000u) << c.name;
        }
        struct stat cleaned_status{};
        if (had_older && stat((folder / c.cleaned).c_str(), &cleaned_status) == 0) {
            EXPECT_EQ(cleaned_status.st_uid, older_status.st_uid) << c.name;
            EXPECT_EQ(cleaned_status.st_gid, older_status.st_gid) << c.name;
            EXPECT_EQ(cleaned_status.st_mode, older_status.st_mode) << c.name;
        }
        if (c.files.contains("link.wav")) {
            EXPECT_TRUE(fs::is_symlink(folder / "link.wav")) << c.name << ": the link is not replaced";
        }
        remove_case_folder(folder);
    }
}

// A signal half-way through a long file removes the partial output, leaves
// the older one and ends the run by that signal, so that a shell stops a loop
// of runs on Ctrl-C. A signal ignored when the run starts (nohup) stays
// ignored.
TEST(CleanWav, AnInterruptedRunLeavesTheOlderOutput) {
    const std::string input = speech_like_wav(("interrupted-" + std::to_string(getpid()) + ".wav").c_str(), 48000, 120);
    const std::string older = "an older output";
    // SIGQUIT would leave a core file in the folder.
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &core);
    const struct {
        int signal;
        bool ignored;
    } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGQUIT, false}, {SIGPIPE, false},
                 {SIGHUP, true}};
    for (const auto& c : cases) {
        const std::string name = std::string(sigabbrev_np(c.signal)) + (c.ignored ? " ignored" : "");
        const fs::path folder = case_folder("interrupted by " + name);
        write_file(folder / "out.wav", older);
        struct sigaction ignore{}, previous{};
        ignore.sa_handler = SIG_IGN;
        if (c.ignored) {
            sigaction(c.signal, &ignore, &previous);
        }
        Child child({input, "out.wav"}, folder.string(), false);
        if (c.ignored) {
            sigaction(c.signal, &previous, nullptr);
        }
        // Waits for the temporary output to hold a few seconds of samples.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool writing = false;
        while (!writing && std::chrono::steady_clock::now() < deadline) {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                std::error_code error;
                writing |= entry.path().filename() != "out.wav" && fs::file_size(entry.path(), error) > 500000 &&
                           !error;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(writing) << name << ": no temporary output seen";
        kill(child.pid(), c.signal);
        int stopped_by = c.signal;
        if (c.ignored) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_TRUE(child.running()) << name;
            stopped_by = SIGINT;
            kill(child.pid(), stopped_by);
        }
        const Outcome run = child.wait();
        EXPECT_EQ(run.signal, stopped_by) << name << ": exit code " << run.exit_code << ", " << run.error;
        EXPECT_NE(run.error.find("stopped by a signal; the output was left as it was"), std::string::npos)
            << name << ": " << run.error;
        EXPECT_EQ(names_in(folder), std::set<std::string>{"out.wav"}) << name;
        EXPECT_EQ(read_file(folder / "out.wav"), older) << name;
        remove_case_folder(folder);
    }
    std::remove(input.c_str());
}

TEST(CleanWav, HelpShowsEveryDefault) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"},
          std::vector<std::string>{"in.wav", "--help", "--level", "5"}}) {
        const Outcome run = clean_wav(arguments);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.error, "");
        for (const char* text : {"usage: orvane_clean_wav [options] INPUT.wav OUTPUT.wav", "--mode nc|vi",
                                 "(default: nc)", "--level 0..100", "(default: 100)", "--frame-ms N",
                                 "(default: 10)", "--raw-stream", "--quiet", "(default: off",
                                 "input to within half a sample", "size is 0 or 0xFFFFFFFF",
                                 "declares more than the file holds", "carries nothing above 16 kHz"}) {
            EXPECT_NE(run.output.find(text), std::string::npos) << text;
        }
    }
}

// The sum of squared differences between the input and the output read lag
// samples later, against the input's energy, in dB.
double match_db(const std::vector<std::int16_t>& input, const std::vector<std::int16_t>& output, std::size_t lag) {
    double signal = 0, difference = 0;
    for (std::size_t i = 0; i < input.size() && i + lag < output.size(); ++i) {
        signal += double(input[i]) * input[i];
        difference += std::pow(double(input[i]) - output[i + lag], 2);
    }
    return 10 * std::log10(signal / difference);
}

// At level 0 the filter passes the input through, delayed: the output lines
// up with the input within a sample and never leads it, and the raw stream
// lags it by the delay. The 16 kHz input (every third sample of the 48 kHz
// one) has a delay of 452.5 samples, which rounding to the nearest sample
// would overshoot.
TEST(CleanWav, OutputLinesUpWithTheInputAtLevelZero) {
    const WavFile sample = read_wav(std::string(MURMO_SAMPLES_DIR) + "/noisy.wav");
    ASSERT_EQ(sample.sample_rate, 48000u);
    WavFile narrow{16000, {}};
    for (std::size_t i = 0; i < sample.samples.size(); i += 3) {
        narrow.samples.push_back(sample.samples[i]);
    }
    const std::string narrow_path = ::testing::TempDir() + "noisy-16k-" + std::to_string(getpid()) + ".wav";
    write_wav(narrow_path, narrow);
    const std::string output_path = ::testing::TempDir() + "aligned-" + std::to_string(getpid()) + ".wav";
    const struct {
        const WavFile& input;
        std::string input_path;
        std::vector<std::string> options;
        std::size_t lag;
    } cases[] = {{sample, std::string(MURMO_SAMPLES_DIR) + "/noisy.wav", {"--mode", "nc"}, 0},
                 {sample, std::string(MURMO_SAMPLES_DIR) + "/noisy.wav", {"--mode", "vi", "--frame-ms", "32"}, 0},
                 {sample, std::string(MURMO_SAMPLES_DIR) + "/noisy.wav", {"--mode", "nc", "--frame-ms", "15"}, 0},
                 {narrow, narrow_path, {"--mode", "nc"}, 0},
                 {narrow, narrow_path, {"--mode", "vi", "--frame-ms", "32"}, 0},
                 {sample, std::string(MURMO_SAMPLES_DIR) + "/noisy.wav", {"--mode", "nc", "--raw-stream"}, 1280},
                 {sample, std::string(MURMO_SAMPLES_DIR) + "/noisy.wav",
                  {"--mode", "vi", "--frame-ms", "32", "--raw-stream"}, 1472},
                 {narrow, narrow_path, {"--mode", "nc", "--raw-stream"}, 452}};
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {c.input_path, output_path, "--level", "0"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const std::string what = c.input_path + " " + ::testing::PrintToString(c.options);
        const Outcome run = clean_wav(arguments);
        ASSERT_EQ(run.exit_code, 0) << run.error;
        const std::vector<std::int16_t>& input = c.input.samples;
        const WavFile output = read_wav(output_path);
        EXPECT_EQ(output.samples.size(), input.size()) << what;
        // The best lag within 3 samples of the expected one.
        std::size_t best = c.lag + 3;
        for (std::size_t lag = c.lag == 0 ? 0 : c.lag - 3; lag <= c.lag + 3; ++lag) {
            if (match_db(input, output.samples, lag) > match_db(input, output.samples, best)) {
                best = lag;
            }
        }
        EXPECT_LE(best, c.lag + 1) << what;
        EXPECT_GE(best + 1, c.lag) << what;
        EXPECT_GT(match_db(input, output.samples, best), 9.0) << what;
        if (c.lag == 0) {
            // The output does not lead the input: it matches the input
            // clearly better than the input one sample ahead (half a sample
            // ahead, it would match both alike).
            EXPECT_GT(match_db(input, output.samples, 0),
                      match_db(std::vector<std::int16_t>(input.begin() + 1, input.end()), output.samples, 0) + 3.0)
                << what;
        }
    }
    std::remove(narrow_path.c_str());
    std::remove(output_path.c_str());
}

}  // namespace
