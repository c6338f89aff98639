/*
 * Starts and stops the engine. init sets the working path and core logger, makes the logs folder
 * and runs the start hooks. destroy runs the stop hooks, then shuts down and closes the streams
 * that sessions still hold, which are tracked as weak references.
 */
#include "sdk/Sdk.h"

#include "common/WorkingPathHolder.h"
#include "sdk/ModuleHooks.h"

#include <algorithm>
#include <exception>
#include <filesystem>

namespace MURMO {

namespace {

std::string narrow(const std::filesystem::path& path) {
    // Converts the path to UTF-8 bytes for the log message.
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

}  // namespace

void SDK::init(const Configuration& configuration) {
    workingPath = configuration.workingPath;
    logLevel = configuration.logLevel;
    logCallback = configuration.logCallback;
    COMMON::getWorkingPathHolder().set(workingPath);
    const std::shared_ptr<Murmo::ILogger> logger = Murmo::getCoreLogger();
    logger->setLevel(logLevel);
    logger->setCallback(logCallback);

    const std::filesystem::path path = COMMON::getWorkingPathHolder().get();
    if (!path.empty()) {
        const std::filesystem::path logs = path / "logs";
        if (!std::filesystem::exists(logs)) {
            try {
                std::filesystem::create_directories(logs);
            } catch (const std::exception& e) {
                // A failed folder creation is only logged, and init goes on to the start hooks.
                logger->log(Murmo::kEngineLogLevel, "Failed to create profiler directory {}: {}", narrow(logs),
                            e.what());
            }
        }
    }
    getModuleHooks().runStartHooks(*this);
}

void SDK::destroy() {
    getModuleHooks().runStopHooks(*this);
    std::vector<std::shared_ptr<StreamFrameProcessorsBase>> open;
    {
        // Live streams are copied out and the list is cleared under streamsMutex, so shutdown runs
        // without holding it.
        std::lock_guard<std::mutex> lock(streamsMutex);
        for (const auto& stream : streams) {
            if (auto locked = stream.lock()) {
                open.push_back(std::move(locked));
            }
        }
        streams.clear();
    }
    for (const auto& stream : open) {
        stream->shutdown();
    }
    // close runs under processorsMutex, so it cannot overlap an enable, disable, add or remove on
    // the same processor lists.
    std::lock_guard<std::mutex> lock(processorsMutex);
    for (const auto& stream : open) {
        stream->close();
    }
}

std::size_t SDK::streamCount() {
    std::lock_guard<std::mutex> lock(streamsMutex);
    pruneReleasedStreams();
    return streams.size();
}

void SDK::pruneReleasedStreams() {
    std::erase_if(streams, [](const auto& stream) { return stream.expired(); });
}

}  // namespace MURMO
