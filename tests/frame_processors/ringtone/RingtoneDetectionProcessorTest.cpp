/*
 * Drives RingtoneDetection::Processor with fixed frames and records every probability it hands to
 * its result handler. Each test builds a processor from a StreamDescriptor of frame milliseconds
 * and sample rate, a model container given either as bytes or as a file path, and a handler from
 * recorder. Each process call then takes one frame, and in these tests reports one float per
 * frame. The tests check the value before and after the first hop, float input at a lower rate,
 * loading from a file, and the refusals of an empty blob and a short frame.
 */
#include "common/ZvoException.h"
#include "frame_processors/ringtone/RingtoneDetectionProcessor.h"
#include "include/InheritedLambda.h"
#include "tests/support/ExpectThrow.h"
#include "tests/support/RingtoneTestContainer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace MURMO::Audio;
using MURMO::TEST::expectThrowExactly;

namespace {

// Wraps a lambda as a RingtoneDetection::ResultHandler that appends each reported value to seen;
// seen is captured by reference, so it must outlive the processor that holds the handler.
auto recorder(std::vector<float>& seen) {
    auto record = [&seen](float& p) { seen.push_back(p); };
    return std::make_shared<MURMO::InheritedLambdaForHandler<RingtoneDetection::ResultHandler, float, decltype(record)>>(
        record);
}

}  // namespace

TEST(RingtoneDetection, ReportsZeroUntilTheFirstHopThenTheLastProbability) {
    const auto bytes = MURMO::TEST::Ringtone::container("ringtone_at_threshold");
    std::vector<float> seen;
    RingtoneDetection::Processor<short> detector(StreamDescriptor{10, 32000}, L"", bytes.data(), bytes.size(),
                                                 recorder(seen));
    for (int i = 0; i < 4; ++i) {
        // 320 samples make one 10 ms frame at 32 kHz; a frame of any other length is refused, as
        // Refusals shows.
        detector.process(std::vector<short>(320, 1000));
    }
    // 480 primed zeros + 320 per frame: the first hop runs in the second frame.
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.97f, 0.97f, 0.97f}));
}

TEST(RingtoneDetection, ResamplesFloatStreamsToTheWorkingRate) {
    const auto bytes = MURMO::TEST::Ringtone::container("ringtone_low");
    std::vector<float> seen;
    RingtoneDetection::Processor<float> detector(StreamDescriptor{10, 16000}, L"", bytes.data(), bytes.size(),
                                                 recorder(seen));
    for (int i = 0; i < 3; ++i) {
        detector.process(std::vector<float>(160, 0.1f));
    }
    // The first 160-sample frame reports 0 before any hop has run; the last report carries the
    // value the container yields.
    EXPECT_EQ(seen.front(), 0.0f);
    EXPECT_EQ(seen.back(), 0.1f);
}

TEST(RingtoneDetection, ReadsTheContainerFromThePathWithoutABlob) {
    const auto bytes = MURMO::TEST::Ringtone::container("ringtone_low");
    const auto path = std::filesystem::temp_directory_path() / "murmo-ringtone-detection.cask";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    std::vector<float> seen;
    // A null blob pointer with size 0 makes the processor read the container from the wide path;
    // 960 samples is one 30 ms frame at 32 kHz.
    RingtoneDetection::Processor<short> detector(StreamDescriptor{30, 32000}, path.wstring(), nullptr, 0,
                                                 recorder(seen));
    // With 960 new samples a single frame is enough for a hop, so the only report is already the
    // container's value rather than 0.
    detector.process(std::vector<short>(960, 0));
    std::filesystem::remove(path);
    EXPECT_EQ(seen, (std::vector<float>{0.1f}));
}

TEST(RingtoneDetection, Refusals) {
    const auto bytes = MURMO::TEST::Ringtone::container("ringtone_low");
    std::vector<float> seen;
    expectThrowExactly<MURMO::COMMON::ZvoInvalidConfigurationException>(
        [&] {
            // A non-null blob with size 0 is refused while the processor is constructed, with this
            // exact message.
            RingtoneDetection::Processor<short>(StreamDescriptor{10, 32000}, L"", bytes.data(), 0, recorder(seen));
        },
        "Ringtone: Processor<StreamDataType>::initProcessor: Invalid config blob size.");

    RingtoneDetection::Processor<short> detector(StreamDescriptor{10, 32000}, L"", bytes.data(), bytes.size(),
                                                 recorder(seen));
    expectThrowExactly<MURMO::COMMON::ZvoInvalidParameterException>(
        [&] { detector.process(std::vector<short>(319, 0)); },
        "Ringtone: Processor<StreamDataType>::process: Invalid input frame size.");
    // Neither refusal reached the handler.
    EXPECT_TRUE(seen.empty());
}
