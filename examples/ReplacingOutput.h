#pragma once

// An output file written whole or not at all: the data goes to a temporary
// file beside the output, which replaces the output only when complete. On
// failure, on destruction without commit and on SIGHUP, SIGINT, SIGQUIT,
// SIGPIPE, SIGTERM or SIGXFSZ the temporary file is removed, so an older
// output stays as it was.
#include <sys/types.h>

#include <string>

// True when both paths exist and name the same file (same device and inode,
// after symbolic links): the same path, another spelling of it, a symbolic
// or a hard link.
bool is_same_file(const std::string& a, const std::string& b);

// Makes SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM and SIGXFSZ remove the
// temporary file of the ReplacingOutput alive at the time and, when there
// was one, write message to standard error; the process then ends by the
// signal as it would without a handler. A signal ignored at the call (as under nohup)
// stays ignored. The message must outlive the process.
void remove_output_on_interrupt(const char* message);

class ReplacingOutput {
public:
    // Creates the temporary file in the folder of the output, or of the file
    // the output links to (which may be missing: it is then created), so
    // that an output that cannot be written is found before anything is
    // written. The temporary file's name is the same length whatever the
    // output's, so any name the file system takes can be written. Throws
    // std::runtime_error naming output and the reason when output is empty,
    // is not a regular file, exists and may not be written by this user, has
    // a name longer than its file system takes (the message gives the
    // limit), or its folder cannot take the temporary file.
    explicit ReplacingOutput(const std::string& output);
    ReplacingOutput(const ReplacingOutput&) = delete;
    ReplacingOutput& operator=(const ReplacingOutput&) = delete;
    ~ReplacingOutput();

    // Where to write.
    const std::string& temporary_path() const { return temporary_; }

    // Gives the complete temporary file the permissions of the older output
    // (those of any new file when there is none) and its owner and group
    // where this user may, writes it to disk, moves it over the output and
    // writes the folder to disk. Throws std::runtime_error when any of it
    // fails; before the move, the temporary file is then removed on
    // destruction.
    void commit();

private:
    std::string output_;
    std::string destination_;
    std::string folder_;
    std::string temporary_;
    mode_t mode_ = 0;
    // Those of the older output; kept as they are without one.
    uid_t owner_ = static_cast<uid_t>(-1);
    gid_t group_ = static_cast<gid_t>(-1);
    bool committed_ = false;
};
