#pragma once

#include <vector>

namespace MURMO {

// Root of every frame processor a stream runs.
class FrameProcessorBase {
public:
    virtual ~FrameProcessorBase() = default;
    virtual void reset() = 0;
    // Called once before the processor leaves its stream.
    virtual void shutdown() = 0;
};

template <typename T>
class FrameProcessor : public FrameProcessorBase {
public:
    // Handles one stream frame; results leave through the processor's callbacks.
    virtual void process(const std::vector<T>& frame) = 0;

    // Written by the engine under its processor lock, read on the frame road.
    bool enabled = false;
};

template <typename T, typename Descriptor>
class FrameProcessorWithStreamDescriptor : public FrameProcessor<T> {
public:
    explicit FrameProcessorWithStreamDescriptor(const Descriptor& descriptor) : descriptor(descriptor) {}
    virtual void updateStreamDescriptor(const Descriptor& newDescriptor) = 0;

protected:
    Descriptor descriptor;
};

}  // namespace MURMO
