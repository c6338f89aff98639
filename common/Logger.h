#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace Murmo {

// 0..6, higher ranks higher; 6 means off. The engine logs everything at 4.
using LogLevel = std::int32_t;

constexpr LogLevel kLogLevelOff = 6;
constexpr LogLevel kEngineLogLevel = 4;

using LogCallback = std::function<void(const std::string& message, LogLevel level)>;

// Fills each "{}" of the format, left to right, with the next text. A text
// without a placeholder is dropped (and so is every text after it); a
// placeholder without a text stays as written.
std::string formatLogMessage(const std::string& format, const std::vector<std::string>& texts);

class ILogger {
public:
    virtual ~ILogger() = default;
    virtual void setCallback(LogCallback callback) = 0;
    virtual void setLevel(LogLevel minimum) = 0;
    virtual bool isEnabled(LogLevel level) = 0;
    virtual void log(LogLevel level, const std::string& message) = 0;

    // The format goes out as written: no placeholder is filled.
    void log(LogLevel level, const char* format) { log(level, std::string(format)); }

    template <typename First, typename... Rest>
    void log(LogLevel level, const char* format, const First& first, const Rest&... rest) {
        log(level, formatLogMessage(format, {toText(first), toText(rest)...}));
    }

private:
    template <typename T>
    static std::string toText(const T& value) {
        std::ostringstream stream;
        stream << value;
        return stream.str();
    }
};

class Logger : public ILogger {
public:
    Logger(LogCallback callback, LogLevel minimum);

    void setCallback(LogCallback callback) override;
    void setLevel(LogLevel minimum) override;
    bool isEnabled(LogLevel level) override;
    void log(LogLevel level, const std::string& message) override;
    using ILogger::log;

private:
    LogCallback callback;
    std::atomic<LogLevel> minLevel;
    std::mutex mutex;
};

// The engine core's logger: silent until engine start configures it.
std::shared_ptr<ILogger> getCoreLogger();

// The C interface's logger, with the same lifecycle as the core logger.
std::shared_ptr<ILogger> getApiLogger();

}  // namespace Murmo
