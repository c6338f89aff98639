/*
 * Holds the host's sink and its maximum level in atomics, which each record reads.
 */
#include "plugin-murmo/Log.h"

#include <atomic>

namespace plugins_murmo {

namespace {

std::atomic<LogSink> installed_sink{nullptr};
std::atomic<LogLevel> installed_max_level{LogLevel::Error};

}  // namespace

void set_logger(LogSink sink, LogLevel max_level) {
    // The level is stored before the sink, so a record that sees the new sink is filtered by the
    // new maximum.
    installed_max_level.store(max_level);
    installed_sink.store(sink);
}

void log(LogLevel level, std::string_view target, std::string_view message) {
    const LogSink sink = installed_sink.load();
    if (sink != nullptr && level <= installed_max_level.load()) {
        sink(level, target, message);
    }
}

}  // namespace plugins_murmo
