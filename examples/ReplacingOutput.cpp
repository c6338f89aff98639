#include "examples/ReplacingOutput.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

// The temporary file the signal handler removes; empty when there is none.
// Written only with the handled signals blocked.
char pending_path[4096] = {};
const char* interrupt_message = "";

// Blocks SIGINT and SIGTERM for its lifetime.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        sigprocmask(SIG_BLOCK, &signals, &previous_);
    }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

extern "C" void remove_pending_and_exit(int signal) {
    if (pending_path[0] != '\0') {
        unlink(pending_path);
    }
    const ssize_t written = write(STDERR_FILENO, interrupt_message, std::strlen(interrupt_message));
    static_cast<void>(written);
    _exit(128 + signal);
}

std::runtime_error system_error(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

bool is_same_file(const std::string& a, const std::string& b) {
    struct stat first{}, second{};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

void remove_output_on_interrupt(const char* message) {
    interrupt_message = message;
    struct sigaction action{};
    action.sa_handler = remove_pending_and_exit;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

ReplacingOutput::ReplacingOutput(const std::string& output) : destination_(output) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(output, error);
    // An existing output keeps its permissions; a new one gets those of any
    // new file.
    const mode_t mask = umask(0);
    umask(mask);
    mode_t mode = 0666 & ~mask;
    if (fs::exists(status)) {
        if (!fs::is_regular_file(status)) {
            throw std::runtime_error(output + ": not a regular file");
        }
        destination_ = fs::canonical(output).string();
        mode = static_cast<mode_t>(status.permissions());
    }
    const fs::path destination(destination_);
    const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + destination.filename().string() + ".XXXXXX")).string();
    if (pattern.size() >= sizeof pending_path) {
        throw std::runtime_error(output + ": path too long");
    }
    const SignalsBlocked blocked;
    const int file = mkstemp(pattern.data());
    if (file < 0) {
        throw system_error("cannot create a temporary file in " + folder.string());
    }
    fchmod(file, mode);
    close(file);
    temporary_ = pattern;
    std::memcpy(pending_path, temporary_.c_str(), temporary_.size() + 1);
}

ReplacingOutput::~ReplacingOutput() {
    const SignalsBlocked blocked;
    if (!committed_) {
        unlink(temporary_.c_str());
    }
    pending_path[0] = '\0';
}

void ReplacingOutput::commit() {
    // The data reaches the disk before the name does, so that a crash after
    // the rename cannot leave an empty output in place of the older one.
    const int file = open(temporary_.c_str(), O_RDONLY);
    if (file < 0 || fsync(file) != 0) {
        const std::runtime_error error = system_error("cannot write " + temporary_);
        if (file >= 0) {
            close(file);
        }
        throw error;
    }
    close(file);
    const SignalsBlocked blocked;
    if (rename(temporary_.c_str(), destination_.c_str()) != 0) {
        throw system_error("cannot replace " + destination_);
    }
    committed_ = true;
    pending_path[0] = '\0';
}
