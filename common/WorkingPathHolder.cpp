/*
 * Stores the engine working directory as an absolute path ending in ZVO and hands it out only once
 * it exists as a directory, creating it on first use. Every failure is logged to the core logger
 * and returned as an empty path. Callers such as the assert dump treat an empty path as no
 * directory.
 */
#include "common/WorkingPathHolder.h"

#include "common/Logger.h"
#include "common/TextConversion.h"

#include <system_error>

namespace MURMO::COMMON {

namespace fs = std::filesystem;

namespace {

// Paths are built from explicit UTF-8 so that no locale conversion can throw.
fs::path pathFromWide(const std::wstring& wide) {
    const std::string utf8 = wideToUtf8(wide);
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string narrow(const fs::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

}  // namespace

void WorkingPathHolder::set(const std::wstring& newPath) {
    if (newPath.empty()) {
        return;
    }
    // absolute resolves against the current directory at the time set runs, so a later change of
    // current directory does not move the stored path.
    path = fs::absolute(pathFromWide(newPath)) / "ZVO";
}

fs::path WorkingPathHolder::get() {
    if (path.empty()) {
        return {};
    }
    if (fs::exists(path)) {
        if (!fs::is_directory(path)) {
            Murmo::getCoreLogger()->log(Murmo::kEngineLogLevel, "The given working directory is not a directory: {}",
                                        narrow(path));
            return {};
        }
        return path;
    }
    std::error_code error;
    // The error_code overload reports failure instead of throwing.
    fs::create_directories(path, error);
    if (error) {
        Murmo::getCoreLogger()->log(Murmo::kEngineLogLevel, "Failed to create working directory {}: {}", narrow(path),
                                    error.message());
        return {};
    }
    return path;
}

WorkingPathHolder& getWorkingPathHolder() {
    static WorkingPathHolder holder;
    return holder;
}

}  // namespace MURMO::COMMON
