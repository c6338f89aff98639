/*
 * Checks the voice-activity network built over GruModifyVadExecutableNetworkRuntime. Each frame's
 * score and state must follow BlockModel's voiceActivityStep. The score is written into the same
 * 244-float buffer the features are read from. Reshape and reset throw, and a null runtime or a
 * weight file with an inconsistent tensor is refused when it is built. Every test draws its model
 * from a seeded Random, writes it as a "VAD_0.0.1" weight file, parses it and hands the runtime to
 * the network.
 */
#include <gtest/gtest.h>

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "inference-engine/gru/GruModifyVadExecutableNetwork.h"
#include "tests/inference-engine/gru/BlockModels.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::TEST::GRU {
namespace {

using INFER::GRU::GruModifyVadExecutableNetwork;
using INFER::GRU::GruModifyVadExecutableNetworkRuntime;

constexpr std::size_t kFeatures = 244;

// One frame of the voice-activity protocol: write the features, infer, read the score.
float score(GruModifyVadExecutableNetwork& network, const std::vector<float>& features) {
    std::copy(features.begin(), features.end(), static_cast<float*>(network.inputs()[0].data));
    network.infer();
    return *static_cast<const float*>(network.outputs()[0].data);
}

TEST(GruModifyVadNetwork, ScoresMatchTheReference) {
    // Features are drawn from the same generator after the model, so the seed fixes both the
    // weights and the six frames.
    Random random(21);
    const auto model = BlockModel::voiceActivity(random, 6, 2);
    const auto weight = parseWeight(model.file("VAD_0.0.1"));
    GruModifyVadExecutableNetwork network(std::make_shared<GruModifyVadExecutableNetworkRuntime>(*weight));
    // Reference state starting at zero; voiceActivityStep updates it in place, so after each step
    // it holds what the network's second output must hold.
    Vec h(model.S, 0.0);
    for (int step = 0; step < 6; ++step) {
        const auto x = random.values(kFeatures, 1.0F);
        const float actual = score(network, x);
        const Vec expected = model.voiceActivityStep(h, toDouble(x));
        // The score is checked to 1e-4, looser than the 1e-5 used for the state below.
        EXPECT_NEAR(actual, expected[0], 1e-4) << "step " << step;
        expectNear(static_cast<const float*>(network.outputs()[1].data), h, 1e-5, "state");
    }
}

TEST(GruModifyVadNetwork, InputAndOutputShareOneFixedBuffer) {
    Random random(22);
    const auto model = BlockModel::voiceActivity(random, 4, 2);
    const auto weight = parseWeight(model.file("VAD_0.0.1"));
    GruModifyVadExecutableNetwork network(std::make_shared<GruModifyVadExecutableNetworkRuntime>(*weight));
    // Shapes and aliasing are checked on both passes, so they must still hold after a step has
    // run.
    for (int step = 0; step < 2; ++step) {
        const auto& input = network.inputs()[0];
        const auto& output = network.outputs()[0];
        EXPECT_EQ(input.shape, (std::vector<int64_t>{1, 244}));
        EXPECT_EQ(input.layout, 5);
        EXPECT_EQ(output.shape, (std::vector<int64_t>{1}));
        EXPECT_EQ(output.layout, 7);
        // Output 0 points at input 0's data, so the score overwrites the first feature.
        EXPECT_EQ(output.data, input.data);
        // The state input is as long as the 4 passed to voiceActivity.
        EXPECT_EQ(network.inputs()[1].shape, (std::vector<int64_t>{1, 4}));
        score(network, random.values(kFeatures, 1.0F));
        const auto* values = static_cast<const float*>(network.inputs()[0].data);
        // After a step the 243 floats behind the score are all zero, so no features from one frame
        // remain for the next.
        EXPECT_EQ(std::count(values + 1, values + kFeatures, 0.0F), 243);
    }
}

TEST(GruModifyVadNetwork, ReshapeResetAndEmptyRuntimeAreRefused) {
    Random random(23);
    const auto model = BlockModel::voiceActivity(random, 4, 2);
    const auto weight = parseWeight(model.file("VAD_0.0.1"));
    GruModifyVadExecutableNetwork network(std::make_shared<GruModifyVadExecutableNetworkRuntime>(*weight));
    // Reshape is refused even to the shape the input already has.
    expectThrowExactly<COMMON::ZvoInvalidParameterException>(
        [&] { network.reshapeTensor(network.inputs()[0], {1, 244}); },
        "GruModifyVadExecutableNetwork::reshapeTensor: Reshape not supported for vad");
    expectThrowExactly<COMMON::ZvoRuntimeErrorException>([&] { network.reset(); },
                                                         "GruModifyVadExecutableNetwork::reset: Not implemented");
    // If construction throws nothing, ADD_FAILURE fails the test; this message ends with a period,
    // unlike the one GruNetworkTest expects of the other kinds.
    try {
        GruModifyVadExecutableNetwork empty(nullptr);
        ADD_FAILURE() << "no assertion";
    } catch (const COMMON::ZvoAssertException& error) {
        EXPECT_EQ(error.message,
                  "GruModifyVadExecutableNetwork::GruModifyVadExecutableNetwork: runtimeNetworkPtr is nullptr.");
    }
}

TEST(GruModifyVadNetwork, ModelsThatCannotRunAreRefusedAtLoadNamingTheKey) {
    Random random(24);
    const auto base = BlockModel::voiceActivity(random, 4, 2);
    const struct {
        // The lambdas capture random by reference and draw from it only when run in the loop
        // below, so the replacement tensors come after base's draws, in case order.
        std::function<void(BlockModel&)> change;
        // Removing a non-linear layer is reported under WeightGRU, as is a gate of 247 rows, one
        // short of 4 + 244; a 248 × 3 first non-linear layer is refused under its own key.
        std::string key;
    } cases[] = {
        // A two-value score would fail every step after moving the state.
        {[&](BlockModel& m) { m.linear[2] = random.block(4, 2), m.linearBias[2] = random.values(2); },
         "WeightLinear[2]"},
        {[&](BlockModel& m) { m.gate = random.block(4 + 243, 4); }, "WeightGRU"},
        {[&](BlockModel& m) { m.nonLinear.pop_back(), m.nonLinearBias.pop_back(); }, "WeightGRU"},
        {[&](BlockModel& m) { m.nonLinear[0] = random.block(248, 3), m.nonLinearBias[0] = random.values(3); },
         "WeightNonLinear[0]"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so each load fails on its one change alone.
        auto model = base;
        c.change(model);
        const auto weight = parseWeight(model.file("VAD_0.0.1"));
        // Only the runtime is built: the shape checks run at load, before any network exists.
        expectThrowExactly<COMMON::ZvoModelLoadingException>(
            [&] { GruModifyVadExecutableNetworkRuntime runtime(*weight); },
            "GruModifyVadExecutableNetworkRuntime::GruModifyVadExecutableNetworkRuntime: inconsistent shape of " +
                c.key);
    }
}

}  // namespace
}  // namespace MURMO::TEST::GRU
