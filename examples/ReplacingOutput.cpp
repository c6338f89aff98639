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

namespace {

// The signals that end a run from outside: a closed terminal, Ctrl-C,
// Ctrl-\, a closed pipe, kill and a file grown past the size limit
// (ulimit -f).
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGXFSZ};

// The temporary file the signal handler removes; empty when there is none.
// Written only with the handled signals blocked.
char pending_path[4096] = {};
const char* interrupt_message = "";

// The temporary file's name in the output's folder: the same length whatever
// the output's name, so that every name the file system takes can be
// written. mkstemp makes it unique.
constexpr char kTemporaryName[] = ".orvane_clean_wav.XXXXXX";

sigset_t ending_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kEndingSignals) {
        sigaddset(&signals, signal);
    }
    return signals;
}

// Blocks the ending signals for its lifetime.
class SignalsBlocked {
public:
    SignalsBlocked() {
        const sigset_t signals = ending_signals();
        sigprocmask(SIG_BLOCK, &signals, &previous_);
    }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

// Removes the pending file, then ends the process by the signal itself, so
// that the parent sees what ended it (a shell stops a loop on SIGINT).
extern "C" void remove_pending_and_end(int signal) {
    if (pending_path[0] != '\0') {
        unlink(pending_path);
        const ssize_t written = write(STDERR_FILENO, interrupt_message, std::strlen(interrupt_message));
        static_cast<void>(written);
    }
    struct sigaction default_action{};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal, &default_action, nullptr);
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal);
    sigprocmask(SIG_UNBLOCK, &this_signal, nullptr);
    raise(signal);
}

std::runtime_error system_error(const std::string& what, int error) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

// The folder a path names its file in.
std::string folder_of(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path().string() : ".";
}

// The error for a path the system refuses as too long. When its file name is
// what passes the limit of its folder's file system, the message gives that
// limit.
std::runtime_error name_too_long(const std::string& what, const std::string& path) {
    const std::filesystem::path file(path);
    const long limit = pathconf(folder_of(file).c_str(), _PC_NAME_MAX);
    std::string message = what + ": " + std::strerror(ENAMETOOLONG);
    if (limit > 0 && file.filename().string().size() > static_cast<std::size_t>(limit)) {
        message += ": the file system takes names of up to " + std::to_string(limit) + " bytes";
    }
    return std::runtime_error(message);
}

// Opens path with flags and waits until what it holds has reached the disk;
// throws "what: reason" when either fails.
void sync_to_disk(const std::string& path, int flags, const std::string& what) {
    const int file = open(path.c_str(), flags);
    if (file < 0 || fsync(file) != 0) {
        const int reason = errno;
        if (file >= 0) {
            close(file);
        }
        throw system_error(what, reason);
    }
    close(file);
}

// The file a symbolic link leads to through any further links, named as
// the last link gives it, which may be missing. Throws "what: reason" when
// the links loop.
std::filesystem::path link_target(std::filesystem::path link, const std::string& what) {
    namespace fs = std::filesystem;
    // As many links as the kernel follows (SYMLOOP_MAX on Linux).
    for (int links = 0; links < 40; ++links) {
        link = link.parent_path() / fs::read_symlink(link);
        if (!fs::is_symlink(link)) {
            return link;
        }
    }
    throw system_error(what, ELOOP);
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
    action.sa_handler = remove_pending_and_end;
    action.sa_mask = ending_signals();
    for (const int signal : kEndingSignals) {
        struct sigaction current{};
        sigaction(signal, nullptr, &current);
        if (current.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

ReplacingOutput::ReplacingOutput(const std::string& output) : output_(output), destination_(output) {
    namespace fs = std::filesystem;
    const std::string what = "cannot write " + (output.empty() ? std::string("\"\"") : output);
    if (output.empty()) {
        throw system_error(what, ENOENT);
    }
    // An existing output keeps its permissions, owner and group; a new one
    // gets those of any new file. As with cp, an existing output this user
    // may not write is refused, though its folder would let it be replaced.
    // A symbolic link to a missing file is written through: the file it
    // names is created.
    const mode_t mask = umask(0);
    umask(mask);
    mode_ = 0666 & ~mask;
    struct stat status{};
    if (stat(output.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            throw system_error(what, EISDIR);
        }
        if (!S_ISREG(status.st_mode)) {
            throw std::runtime_error(what + ": not a regular file");
        }
        if (access(output.c_str(), W_OK) != 0) {
            throw system_error(what, errno);
        }
        destination_ = fs::canonical(output).string();
        mode_ = status.st_mode & 07777;
        owner_ = status.st_uid;
        group_ = status.st_gid;
    } else if (errno == ENAMETOOLONG) {
        throw name_too_long(what, output);
    } else if (errno != ENOENT) {
        throw system_error(what, errno);
    } else if (fs::is_symlink(output)) {
        destination_ = link_target(output, what).string();
    }
    folder_ = folder_of(destination_);
    std::string pattern = (fs::path(folder_) / kTemporaryName).string();
    if (pattern.size() >= sizeof pending_path) {
        throw system_error(what, ENAMETOOLONG);
    }
    const SignalsBlocked blocked;
    const int file = mkstemp(pattern.data());
    if (file < 0) {
        throw system_error(what, errno);
    }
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
    // the rename cannot leave an empty output in place of the older one. The
    // older output's owner and group are given where this user may (root
    // any, others a group of theirs), before the permissions, which a change
    // of owner may strip of their set-ID bits. The permissions come last, so
    // that a read-only output can still be written.
    if (chown(temporary_.c_str(), owner_, group_) != 0 &&
        (errno != EPERM || (chown(temporary_.c_str(), static_cast<uid_t>(-1), group_) != 0 && errno != EPERM))) {
        const int reason = errno;
        throw system_error("cannot write " + output_, reason);
    }
    if (chmod(temporary_.c_str(), mode_) != 0) {
        const int reason = errno;
        throw system_error("cannot write " + output_, reason);
    }
    sync_to_disk(temporary_, O_RDONLY, "cannot write " + output_);
    {
        const SignalsBlocked blocked;
        if (rename(temporary_.c_str(), destination_.c_str()) != 0) {
            const int reason = errno;
            throw system_error("cannot replace " + destination_, reason);
        }
        committed_ = true;
        pending_path[0] = '\0';
    }
    // The new name reaches the disk too, so that a power loss cannot bring
    // back the older output beside the temporary file.
    sync_to_disk(folder_, O_RDONLY | O_DIRECTORY, "cannot write the folder " + folder_);
}
