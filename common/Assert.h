#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace MURMO::COMMON {

// What a failed internal check reports: message, location and local time.
struct AssertInfo {
    AssertInfo(const std::string& message, const char* file, std::size_t line, const char* function);

    // The text written to the dump file.
    std::string toString() const;

    std::string message;
    std::string file;
    std::string line;
    std::string function;
    std::string stackTrace;
    std::string date;
};

// Thrown by every failed assertion. It deliberately lies outside the
// standard exception hierarchy: only catch-all handlers see it.
class ZvoAssertException {
public:
    explicit ZvoAssertException(const AssertInfo& info);

    std::string message;
    std::string file;
    std::string line;
    std::string function;
    std::string stackTrace;
    std::string date;
};

class AssertHandler {
public:
    virtual ~AssertHandler() = default;
    virtual void handle(const AssertInfo& info) = 0;
};

// Writes the record to <working dir>/logs/zvo-assert-dump.txt when a working directory is set.
class FileDumpAssertHandler : public AssertHandler {
public:
    void handle(const AssertInfo& info) override;
};

// Throws ZvoAssertException.
class ExceptionAssertHandler : public AssertHandler {
public:
    void handle(const AssertInfo& info) override;
};

std::vector<std::unique_ptr<AssertHandler>> createAssertHandlers();

// Reports a failed check: dumps it when possible, then throws ZvoAssertException.
[[noreturn]] void assertFailed(const std::string& message, const char* file, std::size_t line, const char* function);

}  // namespace MURMO::COMMON

// Checks an internal rule; on failure reports it with this source file's name,
// the line and the bare function name.
#define MURMO_ASSERT(condition, message)                                                                  \
    do {                                                                                                  \
        if (!(condition)) {                                                                               \
            ::MURMO::COMMON::assertFailed((message), __FILE_NAME__, static_cast<std::size_t>(__LINE__), __func__); \
        }                                                                                                 \
    } while (false)
