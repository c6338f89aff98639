/*
 * Derives the sample counts of a stream's input, working and output frames from durations and
 * rates, and looks up a pipeline's start delay in a fixed table keyed by working frame duration
 * and stream frame duration. streamFrameSizes calls calcFrameSize for each count and
 * calcOutputDelay for the delay.
 */
#include "frame_processors/FrameSize.h"

#include <array>

namespace MURMO::Audio::NoiseCancellation {

std::size_t calcFrameSize(std::size_t durationMs, std::size_t rate) {
    // The product is formed in integers and the quotient truncated: 22050 Hz for 15 ms gives
    // 330750 / 1000 = 330.75, so 330.
    return static_cast<std::size_t>(static_cast<double>(rate * durationMs) / 1000.0);
}

std::size_t calcOutputDelay(std::size_t streamMs, std::size_t workingFrameMs, std::size_t workingRate) {
    struct Row {
        std::size_t workingFrameMs;
        std::array<std::size_t, 6> delayMs;  // for streams of 10, 15, 20, 30, 32, 40 ms
    };
    constexpr std::array<Row, 3> table{{
        {20, {10, 15, 10, 10, 18, 10}},
        {30, {25, 15, 25, 15, 29, 25}},
        {32, {31, 28, 28, 30, 16, 28}},
    }};
    constexpr std::array<std::size_t, 6> streams{10, 15, 20, 30, 32, 40};
    for (const Row& row : table) {
        if (row.workingFrameMs != workingFrameMs) continue;
        for (std::size_t i = 0; i < streams.size(); ++i) {
            // A 10 ms stream with 30 ms working frames at 16000 Hz reads 25 ms and gives 16000 *
            // 25 / 1000 = 400 samples. Any pair not in the table falls through to 0, including
            // streamMs 0.
            if (streams[i] == streamMs) return workingRate * row.delayMs[i] / 1000;
        }
    }
    return 0;
}

FrameSizes streamFrameSizes(std::uint64_t streamMs, std::uint64_t streamRate, std::uint64_t workingMs,
                            std::uint64_t workingRate, std::uint64_t outputRate) {
    FrameSizes sizes;
    sizes.inputSampleRate = streamRate;
    sizes.inputFrameSamples = calcFrameSize(streamMs, streamRate);
    sizes.inputFrameDurationMs = streamMs;
    sizes.workingSampleRate = workingRate;
    sizes.workingFrameSamples = calcFrameSize(workingMs, workingRate);
    sizes.workingFrameDurationMs = workingMs;
    sizes.outputSampleRate = outputRate;
    sizes.outputFrameSamples = calcFrameSize(streamMs, outputRate);
    sizes.outputFrameDurationMs = streamMs;
    // The stream duration at the working rate, which is the length each input frame has once
    // resampled to the working rate.
    sizes.workingSamplesPerInputFrame = calcFrameSize(streamMs, workingRate);
    sizes.startDelaySamples = calcOutputDelay(streamMs, workingMs, workingRate);
    return sizes;
}

}  // namespace MURMO::Audio::NoiseCancellation
