#pragma once

#include <filesystem>
#include <string>

namespace MURMO::COMMON {

// The engine's process-wide working directory. Engine start sets it before
// any session exists; afterwards it is only read, so it takes no lock.
class WorkingPathHolder {
public:
    // An empty path keeps the earlier value; otherwise stores absolute(path)/"ZVO".
    void set(const std::wstring& path);

    // The usable working directory, created on demand, or an empty path when
    // none is set or it cannot be used (the reason goes to the core logger).
    std::filesystem::path get();

private:
    std::filesystem::path path;
};

WorkingPathHolder& getWorkingPathHolder();

}  // namespace MURMO::COMMON
