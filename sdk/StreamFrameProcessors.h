#pragma once

#include "common/ZvoException.h"
#include "include/FrameProcessor.h"
#include "include/StreamDescriptor.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace MURMO {

// The frame processors of one stream, run in the order they were added.
class StreamFrameProcessorsBase {
public:
    virtual ~StreamFrameProcessorsBase() = default;
    // Resets every enabled processor.
    virtual void resetEnabled() = 0;
    // Shuts every processor down, enabled or not, in list order.
    virtual void shutdown() = 0;
    // Throws what validateStreamDescriptor throws; nothing changes then.
    virtual void updateStreamDescriptor(const Audio::StreamDescriptor& newDescriptor) = 0;
    // Releases every processor; from then on process refuses every frame.
    virtual void close() = 0;
};

template <typename T>
class StreamFrameProcessors : public StreamFrameProcessorsBase {
public:
    using Descriptor = Audio::StreamDescriptor;
    using Processor = FrameProcessorWithStreamDescriptor<T, Descriptor>;

    // Throws what validateStreamDescriptor throws.
    explicit StreamFrameProcessors(const Descriptor& descriptor) : descriptor(descriptor) {
        Audio::validateStreamDescriptor(descriptor);
    }

    void resetEnabled() override {
        for (const auto& processor : processors) {
            if (processor->enabled) {
                processor->reset();
            }
        }
    }

    void shutdown() override {
        for (const auto& processor : processors) {
            processor->shutdown();
        }
    }

    void updateStreamDescriptor(const Descriptor& newDescriptor) override {
        Audio::validateStreamDescriptor(newDescriptor);
        descriptor = newDescriptor;
        for (const auto& processor : processors) {
            processor->updateStreamDescriptor(newDescriptor);
        }
    }

    void close() override {
        closed.store(true);
        processors.clear();
    }

    const Descriptor& getDescriptor() const { return descriptor; }

    void addProcessor(std::shared_ptr<Processor> processor) { processors.push_back(std::move(processor)); }

    // Throws ZvoException "Wrong frame processor handle" for a handle not in the stream.
    std::shared_ptr<Processor> getProcessor(std::uint64_t handle) const {
        const auto found = find(handle);
        if (found == processors.end()) {
            throw COMMON::ZvoException("Wrong frame processor handle", "murmo_streamframeprocessors", 83,
                                       "getProcessor");
        }
        return *found;
    }

    // Shuts the processor down and drops it. Throws like getProcessor.
    void removeProcessor(std::uint64_t handle) {
        const auto found = find(handle);
        if (found == processors.end()) {
            throw COMMON::ZvoException("Wrong frame processor handle", "murmo_streamframeprocessors", 66,
                                       "removeProcessor");
        }
        (*found)->shutdown();
        processors.erase(found);
    }

    // Runs the enabled processors on the frame; takes no lock. Throws
    // std::logic_error once the engine that made the stream has stopped, and
    // whatever a processor throws.
    void process(const std::vector<T>& frame) {
        if (closed.load(std::memory_order_relaxed)) {
            throw std::logic_error("SDK::Stream::process: SDK is not initialized");
        }
        for (std::size_t i = 0; i < processors.size(); ++i) {
            const std::shared_ptr<Processor> processor = processors[i];
            if (processor->enabled) {
                processor->process(frame);
            }
        }
    }

private:
    typename std::vector<std::shared_ptr<Processor>>::const_iterator find(std::uint64_t handle) const {
        return std::find_if(processors.begin(), processors.end(), [handle](const auto& processor) {
            return reinterpret_cast<std::uint64_t>(processor.get()) == handle;
        });
    }

    std::vector<std::shared_ptr<Processor>> processors;
    Descriptor descriptor;
    std::atomic<bool> closed{false};
};

}  // namespace MURMO
