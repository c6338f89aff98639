#pragma once

#include "common/Logger.h"
#include "include/FrameResult.h"
#include "include/PerFrameConfiguration.h"
#include "include/ProcessorConfiguration.h"
#include "include/RtPerFrameConfiguration.h"
#include "include/StreamDescriptor.h"
#include "sdk/StreamFrameProcessors.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace MURMO {

// The engine object: the streams of the open sessions and their processors.
// A stream belongs to its session and lives as long as the session holds it;
// the engine keeps track of it so that stopping can shut it down and close it.
class SDK {
public:
    struct Configuration {
        std::wstring workingPath;
        Murmo::LogLevel logLevel = Murmo::kLogLevelOff;
        Murmo::LogCallback logCallback;
    };

    // A session's view of its stream.
    template <typename T>
    class Stream {
    public:
        explicit Stream(std::shared_ptr<StreamFrameProcessors<T>> processors) : processors(std::move(processors)) {}
        // Throws std::logic_error once the engine has stopped, and whatever a processor throws.
        void process(const std::vector<T>& frame) { processors->process(frame); }
        StreamFrameProcessors<T>& frameProcessors() const { return *processors; }

    private:
        std::shared_ptr<StreamFrameProcessors<T>> processors;
    };

    SDK() = default;
    SDK(const SDK&) = delete;
    SDK& operator=(const SDK&) = delete;

    // Sets the working directory and the core logger, makes the "logs"
    // folder, runs the start hooks. Throws std::filesystem::filesystem_error
    // when the folder's status cannot be queried.
    void init(const Configuration& configuration);

    // Runs the stop hooks, then shuts down and closes every open stream.
    void destroy();

    // Throws what validateStreamDescriptor throws.
    template <typename T>
    std::shared_ptr<StreamFrameProcessors<T>> createStream(const Audio::StreamDescriptor& descriptor);

    // Build the processor (the model loads here, outside any lock) and add it
    // disabled; return its handle. Throw what the processor's constructor throws.
    template <typename T>
    std::uint64_t createProcessor(StreamFrameProcessors<T>& stream,
                                  const Audio::NoiseCancellation::Configuration& configuration,
                                  std::shared_ptr<Audio::NoiseCancellation::PerFrameConfigurationSupplier> supplier,
                                  std::shared_ptr<Audio::NoiseCancellation::ResultHandlerWithStats<T>> handler);
    template <typename T>
    std::uint64_t createProcessor(StreamFrameProcessors<T>& stream,
                                  const Audio::RTExclusiveNC::Configuration& configuration,
                                  std::shared_ptr<Audio::RTExclusiveNC::PerFrameConfigurationSupplier> supplier,
                                  std::shared_ptr<Audio::NoiseCancellation::ResultHandlerWithStats<T>> handler);

    // Adds a built processor, disabled, and returns its handle.
    template <typename T>
    std::uint64_t addProcessor(StreamFrameProcessors<T>& stream,
                               std::shared_ptr<typename StreamFrameProcessors<T>::Processor> processor) {
        const auto handle = reinterpret_cast<std::uint64_t>(processor.get());
        std::lock_guard<std::mutex> lock(processorsMutex);
        processor->enabled = false;
        stream.addProcessor(std::move(processor));
        return handle;
    }

    // The three throw ZvoException "Wrong frame processor handle" for a handle not in the stream.
    template <typename T>
    void enableProcessor(StreamFrameProcessors<T>& stream, std::uint64_t handle) {
        std::lock_guard<std::mutex> lock(processorsMutex);
        stream.getProcessor(handle)->enabled = true;
    }
    template <typename T>
    void disableProcessor(StreamFrameProcessors<T>& stream, std::uint64_t handle) {
        std::lock_guard<std::mutex> lock(processorsMutex);
        stream.getProcessor(handle)->enabled = false;
    }
    template <typename T>
    void destroyProcessor(StreamFrameProcessors<T>& stream, std::uint64_t handle) {
        std::lock_guard<std::mutex> lock(processorsMutex);
        stream.removeProcessor(handle);
    }

    // Streams whose session still holds them.
    std::size_t streamCount();

private:
    void pruneReleasedStreams();

    // Not owning: a stream goes with its session; entries of released streams
    // are dropped whenever a stream is created.
    std::vector<std::weak_ptr<StreamFrameProcessorsBase>> streams;
    std::wstring workingPath;
    Murmo::LogLevel logLevel = Murmo::kLogLevelOff;
    Murmo::LogCallback logCallback;
    std::mutex streamsMutex;
    std::mutex processorsMutex;
};

template <typename T>
std::shared_ptr<StreamFrameProcessors<T>> SDK::createStream(const Audio::StreamDescriptor& descriptor) {
    // A separate control block: a released stream's memory goes at once,
    // only the small block stays until its entry is pruned.
    std::shared_ptr<StreamFrameProcessors<T>> stream(new StreamFrameProcessors<T>(descriptor));
    std::lock_guard<std::mutex> lock(streamsMutex);
    pruneReleasedStreams();
    streams.push_back(stream);
    return stream;
}

}  // namespace MURMO
