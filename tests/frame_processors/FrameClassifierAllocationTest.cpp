// After its first hops, classifying a hop allocates nothing: the speech
// detector classifies every hop of the stream with a layer-norm network.
#include "frame_processors/FrameClassifier.h"
#include "tests/inference-engine/gru/BlockModels.h"
#include "tests/plugin-murmo-ffi/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace MURMO::Audio;

constexpr std::size_t kN = 960;
constexpr int kWarmUpHops = 4;
constexpr int kCountedHops = 20;

// The 960-sample frame is 30 ms at 32 kHz, the block that classify reads from samples on each hop.
TEST(FrameClassifierAllocation, NoneAfterTheFirstHops) {
    MURMO::TEST::GRU::Random random(41);
    // The width 600 matches the classifier's feature count. Bins 1 to 480 grouped at compressRate
    // 3 give 150 bands, and four frames of those give 600, which is also why 600 weights are
    // given.
    const auto cell = MURMO::TEST::GRU::BlockModel::cell(random, 4, 600, 1, 2, 2);
    auto inference = std::make_shared<MURMO::INFER::ExecutableNetworkConfiguration>();
    inference->engType = MURMO::INFER::EngineType::NATIVE;
    inference->fileUid = "frame-classifier-allocation";
    // The model bytes are handed over in memory as a shared const vector, so no model file is
    // read.
    inference->modelBytes = std::make_shared<const std::vector<std::uint8_t>>(cell.file("0.0.6").bytes());

    NoiseCancellation::FrameSizes sizes;
    sizes.workingSampleRate = 32000;
    sizes.workingFrameSamples = kN;
    sizes.workingFrameDurationMs = 30;
    sizes.workingSamplesPerInputFrame = 320;
    FrameClassifierConfig config;
    config.filterRangeStart = 1;
    config.filterRangeEnd = 481;
    config.en = 100.0f;
    config.ampl = 1000.0f;
    config.rescale = true;
    config.workingSampleRate = 32000;
    config.workingFrameDuration = 30;
    config.step = 480;
    config.compressRate = 3;
    config.lpsEps = 1e-3f;
    config.frameCount = 4;
    config.weightMu.assign(600, 0.5f);
    config.weightSd.assign(600, 2.0f);
    FrameClassifier classifier(sizes, config, inference);

    std::vector<float> samples(kN);
    // A steady sine keeps every hop non-silent, so each classify call runs the full feature and
    // network path.
    for (std::size_t i = 0; i < kN; ++i) samples[i] = static_cast<float>(2000.0 * std::sin(0.13 * double(i)));
    // One scratch vector is reused for every call, so capacity it gains during warm-up is kept for
    // the counted hops.
    std::vector<float> scratch;
    for (int hop = 0; hop < kWarmUpHops; ++hop) classifier.classify(samples.data(), scratch);
    // Counts are cleared after construction and warm-up, so only the counted hops can affect the
    // check.
    allocation_counter::resetCounts();
    {
        const allocation_counter::CountingScope counting;
        for (int hop = 0; hop < kCountedHops; ++hop) classifier.classify(samples.data(), scratch);
    }
    // On failure the message carries the stacks of the first allocations, to show where they came
    // from.
    EXPECT_EQ(allocation_counter::counts().total(), 0U) << allocation_counter::firstAllocationStacks();
}

}  // namespace
