/*
 * Checks the plain records shared by the audio streams. It covers which frame durations and sample
 * rates validateStreamDescriptor accepts, and in which order it reports a refusal. It also checks
 * how InheritedLambdaForSupplier and InheritedLambdaForHandler turn a function object into a
 * callback interface called through operator(), and what a default PerFrameConfiguration holds.
 */
#include "common/ZvoException.h"
#include "include/FrameResult.h"
#include "include/InheritedLambda.h"
#include "include/PerFrameConfiguration.h"
#include "include/StreamDescriptor.h"

#include <gtest/gtest.h>

#include <memory>

using namespace MURMO::Audio;
using namespace MURMO::Audio::NoiseCancellation;

TEST(StreamDescriptor, AcceptsListedFormatsAndReportsDurationFirst) {
    for (const int rate : {8000, 12000, 16000, 24000, 32000, 44100, 48000, 88200, 96000}) {
        for (const int ms : {10, 15, 20, 30, 32, 40}) {
            // Every pairing of the nine listed rates with the six listed durations is accepted.
            EXPECT_NO_THROW(validateStreamDescriptor({ms, rate}));
        }
    }
    // Each refused descriptor with its exact message; {25, 11025} has both a wrong duration and a
    // wrong rate and reports the duration, so duration is checked first.
    const struct {
        StreamDescriptor descriptor;
        const char* text;
    } refused[] = {
        {{25, 48000}, "Wrong input frame duration."},
        {{25, 11025}, "Wrong input frame duration."},
        {{10, 11025}, "Wrong input sampling rate."},
        {{0, 0}, "Wrong input frame duration."},
    };
    for (const auto& c : refused) {
        try {
            validateStreamDescriptor(c.descriptor);
            // Reached only when nothing was thrown; an exception of another type escapes and fails
            // the test on its own.
            ADD_FAILURE() << "accepted " << c.descriptor.frameDurationMs << " ms " << c.descriptor.sampleRate;
        } catch (const MURMO::COMMON::ZvoInvalidConfigurationException& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST(InheritedLambda, AdaptsFunctionObjectsToCallbackInterfaces) {
    auto supplier = std::make_shared<MURMO::InheritedLambdaForSupplier<PerFrameConfigurationSupplier,
                                                                       std::function<PerFrameConfiguration()>>>(
        [] { return PerFrameConfiguration{1, 0, 0, 1, 42.0f}; });
    // Holding the adapter as its interface type shows it derives from
    // PerFrameConfigurationSupplier and is called through the base.
    std::shared_ptr<PerFrameConfigurationSupplier> asInterface = supplier;
    EXPECT_EQ((*asInterface)().noiseSuppressionLevel, 42.0f);

    int calls = 0;
    auto handler = std::make_shared<MURMO::InheritedLambdaForHandler<ResultHandlerWithStats<short>,
                                                                     FrameResult<short>,
                                                                     std::function<void(FrameResult<short>&)>>>(
        [&](FrameResult<short>& r) { calls += static_cast<int>(r.samples.size()); });
    FrameResult<short> result;
    result.samples = {1, 2, 3};
    (*handler)(result);
    // The handler ran once on a three-sample result, adding its size.
    EXPECT_EQ(calls, 3);
}

TEST(PerFrameConfiguration, DefaultMeansFullMaskWithoutStatistics) {
    // A default-constructed configuration: not bypassed, statistics skipped, and a suppression
    // level of 100.
    const PerFrameConfiguration c;
    EXPECT_EQ(c.bypass, 0);
    EXPECT_EQ(c.skipStats, 1);
    EXPECT_EQ(c.outputEnergyCheck, 0);
    EXPECT_EQ(c.flushStats, 0);
    EXPECT_EQ(c.noiseSuppressionLevel, 100.0f);
}
