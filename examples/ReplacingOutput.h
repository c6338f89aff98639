#pragma once

// An output file written whole or not at all: the data goes to a temporary
// file beside the output, which replaces the output only when complete. On
// failure, on destruction without commit and on SIGINT or SIGTERM the
// temporary file is removed, so an older output stays as it was.
#include <string>

// True when both paths exist and name the same file (same device and inode,
// after symbolic links): the same path, another spelling of it, a symbolic
// or a hard link.
bool is_same_file(const std::string& a, const std::string& b);

// Makes SIGINT and SIGTERM remove the temporary file of the ReplacingOutput
// alive at the time, write message to standard error and end the process
// with status 128 + the signal. The message must outlive the process.
void remove_output_on_interrupt(const char* message);

class ReplacingOutput {
public:
    // Creates the temporary file in the folder of the output, or of the file
    // the output links to. Throws std::runtime_error when the output exists
    // and is not a regular file, or the temporary file cannot be created.
    explicit ReplacingOutput(const std::string& output);
    ReplacingOutput(const ReplacingOutput&) = delete;
    ReplacingOutput& operator=(const ReplacingOutput&) = delete;
    ~ReplacingOutput();

    // Where to write.
    const std::string& temporary_path() const { return temporary_; }

    // Writes the complete temporary file to disk and moves it over the
    // output. Throws std::runtime_error when either fails; the temporary file
    // is then removed on destruction.
    void commit();

private:
    std::string destination_;
    std::string temporary_;
    bool committed_ = false;
};
