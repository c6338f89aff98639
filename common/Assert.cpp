/*
 * Turns a failed MURMO_ASSERT into a record, a best-effort dump file and a thrown
 * ZvoAssertException. assertFailed builds an AssertInfo stamped with local time, then runs the
 * handlers from createAssertHandlers in order. The file dump must stay ahead of the throwing
 * handler, or it would never run. The dump goes to a logs folder under the directory from
 * WorkingPathHolder and is skipped when no directory is usable.
 */
#include "common/Assert.h"

#include "common/Logger.h"
#include "common/WorkingPathHolder.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace MURMO::COMMON {

namespace fs = std::filesystem;

namespace {

std::string localDateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX reentrant form, so concurrent assertions do not share one static
    // tm.
    localtime_r(&now, &local);
    char buffer[32];
    // strftime returns 0 when the text does not fit, which leaves the date empty. This format
    // needs 19 characters of the 32.
    const std::size_t length = std::strftime(buffer, sizeof(buffer), "%Y-%m-%d-%H.%M.%S", &local);
    return std::string(buffer, length);
}

}  // namespace

AssertInfo::AssertInfo(const std::string& message, const char* file, std::size_t line, const char* function)
    : message(message), file(file), line(std::to_string(line)), function(function), date(localDateNow()) {}

std::string AssertInfo::toString() const {
    return "Assertion failed: " + message + "\n" + "File: " + file + "\n" + "Line: " + line + "\n" +
           "Function: " + function + "\n\n" + "Stack trace:\n" + stackTrace + "\n\n" + "Date: " + date + "\n";
}

ZvoAssertException::ZvoAssertException(const AssertInfo& info)
    : message(info.message),
      file(info.file),
      line(info.line),
      function(info.function),
      stackTrace(info.stackTrace),
      date(info.date) {}

void FileDumpAssertHandler::handle(const AssertInfo& info) {
    const fs::path dir = getWorkingPathHolder().get();
    if (dir.empty()) {
        return;
    }
    const fs::path logs = dir / "logs";
    if (!fs::exists(logs)) {
        std::error_code error;
        fs::create_directories(logs, error);
        if (error) {
            Murmo::getCoreLogger()->log(Murmo::kEngineLogLevel, "Failed to create dump directory: {}", error.message());
        }
    }
    // trunc keeps only the latest assertion. If the directory could not be created, the open fails
    // and nothing is written, without throwing.
    std::ofstream dump(logs / "zvo-assert-dump.txt", std::ios::out | std::ios::trunc);
    if (dump) {
        dump << info.toString();
    }
}

void ExceptionAssertHandler::handle(const AssertInfo& info) { throw ZvoAssertException(info); }

std::vector<std::unique_ptr<AssertHandler>> createAssertHandlers() {
    std::vector<std::unique_ptr<AssertHandler>> handlers;
    handlers.push_back(std::make_unique<FileDumpAssertHandler>());
    handlers.push_back(std::make_unique<ExceptionAssertHandler>());
    return handlers;
}

void assertFailed(const std::string& message, const char* file, std::size_t line, const char* function) {
    const AssertInfo info(message, file, line, function);
    for (const auto& handler : createAssertHandlers()) {
        handler->handle(info);
    }
    // The exception handler always throws; this keeps the promise of [[noreturn]].
    throw ZvoAssertException(info);
}

}  // namespace MURMO::COMMON
