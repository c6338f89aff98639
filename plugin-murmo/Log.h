#pragma once

#include <string_view>

// The filter's logging facade: records go to the logger a host installs and
// nowhere else. Nothing is installed by default, so the filter is silent.
namespace plugins_murmo {

enum class LogLevel { Error = 1, Warn, Info, Debug, Trace };

using LogSink = void (*)(LogLevel level, std::string_view target, std::string_view message);

// Internal hook (not exported): installs sink for records up to max_level;
// a null sink silences the facade again.
void set_logger(LogSink sink, LogLevel max_level);

// Delivers a record when a logger is installed and its maximum admits level.
void log(LogLevel level, std::string_view target, std::string_view message);

}  // namespace plugins_murmo
