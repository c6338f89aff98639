/*
 * Formats log messages and routes them to a replaceable callback, filtered by a minimum level. A
 * mutex guards the callback both when it is replaced and when it is called. The level is atomic,
 * so isEnabled needs no lock. Both process loggers start with no callback and level off.
 */
#include "common/Logger.h"

#include <utility>

namespace Murmo {

std::string formatLogMessage(const std::string& format, const std::vector<std::string>& texts) {
    std::string result;
    std::size_t position = 0;
    for (const std::string& text : texts) {
        // Example: format "a {} b {}" with texts x and y gives "a x b y". Once find fails it keeps
        // failing at the same position, so every later text is skipped.
        const std::size_t placeholder = format.find("{}", position);
        if (placeholder == std::string::npos) {
            continue;
        }
        result.append(format, position, placeholder - position);
        result += text;
        position = placeholder + 2;
    }
    result.append(format, position, std::string::npos);
    return result;
}

Logger::Logger(LogCallback callback, LogLevel minimum) : callback(std::move(callback)), minLevel(minimum) {}

void Logger::setCallback(LogCallback newCallback) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::swap(callback, newCallback);
    }
    // The replaced callback is destroyed here, outside the lock.
}

void Logger::setLevel(LogLevel minimum) { minLevel.exchange(minimum); }

bool Logger::isEnabled(LogLevel level) { return level >= minLevel.load() && level != kLogLevelOff; }

void Logger::log(LogLevel level, const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex);
    // The callback runs while the lock is held, so it must not log to this same logger.
    if (callback && isEnabled(level)) {
        callback(message, level);
    }
}

std::shared_ptr<ILogger> getCoreLogger() {
    static const std::shared_ptr<ILogger> logger = std::make_shared<Logger>(LogCallback{}, kLogLevelOff);
    return logger;
}

std::shared_ptr<ILogger> getApiLogger() {
    static const std::shared_ptr<ILogger> logger = std::make_shared<Logger>(LogCallback{}, kLogLevelOff);
    return logger;
}

}  // namespace Murmo
