/*
 * Tests the layer-norm GRU runtime's load checks and the record handling of
 * GruExecutableNetworkBase, reached through GruLayerNormExecutableNetwork. Bad shapes and missing
 * keys must fail at runtime construction with exact messages. The network tests cover the initial
 * records, which reshapes are allowed, how infer and reset affect the input and the state, and how
 * the network recovers after a failed step. Every model is a "0.0.6" cell with S=4, I=3 and O=2.
 */
#include <gtest/gtest.h>

#include <functional>

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "inference-engine/gru/GruNetworks.h"
#include "tests/inference-engine/gru/BlockModels.h"
#include "tests/inference-engine/gru/NetworkProtocol.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::TEST::GRU {
namespace {

using INFER::GRU::GruLayerNormExecutableNetwork;
using INFER::GRU::GruLayerNormExecutableNetworkRuntime;

// Missing keys are reported as an inconsistent shape of their key. Shape changes name the first
// entry that breaks the chain. For example, nonLinear[1] becomes 5x4 where 4x4 is expected, and
// the closing nonLinear[2] becomes 3x2 where 4x2 is expected.
TEST(GruLayerNormNetwork, ModelsThatCannotRunAreRefusedAtLoadNamingTheKey) {
    Random random(14);
    const auto base = BlockModel::cell(random, 4, 3, 2, 2, 2);
    const std::string where = "GruLayerNormExecutableNetworkRuntime::GruLayerNormExecutableNetworkRuntime";
    const struct {
        std::set<std::string> skip;
        std::function<void(BlockModel&)> change;
        std::string key;
    } cases[] = {
        {{"WeightGRU", "BaesGRU"}, {}, "WeightGRU"},
        {{"WeightGRU_reset", "BiasGRU_reset"}, {}, "WeightGRU_reset"},
        {{"BiasLinearNorm"}, {}, "BiasLinearNorm"},
        {{}, [](BlockModel& m) { m.gainNonLinearNorm[1].pop_back(); }, "GainNonLinearNorm[1]"},
        {{}, [&](BlockModel& m) { m.nonLinear[1] = random.block(5, 4); }, "WeightNonLinear[1]"},
        {{}, [&](BlockModel& m) { m.linear[0] = random.block(6, 4); }, "WeightLinear[0]"},
        {{}, [&](BlockModel& m) { m.nonLinear[2] = random.block(3, 2); }, "WeightNonLinear[2]"},
        // A state length (rows of the last linear matrix) the gate does not have.
        {{}, [&](BlockModel& m) { m.linear[1] = random.block(5, 4); }, "WeightGRU"},
    };
    for (const auto& c : cases) {
        auto model = base;
        if (c.change) {
            c.change(model);
        }
        const auto weight = parseWeight(model.file("0.0.6", c.skip));
        expectThrowExactly<COMMON::ZvoModelLoadingException>(
            [&] { GruLayerNormExecutableNetworkRuntime runtime(*weight); }, where + ": inconsistent shape of " + c.key);
    }
}

// Three blocks but one linear matrix: the constructor raises ZvoAssertException with its own
// message rather than a loading exception.
TEST(GruLayerNormNetwork, TooFewLinearMatricesAreAsserted) {
    Random random(15);
    auto model = BlockModel::cell(random, 4, 3, 2, 3, 3);
    model.linear.resize(1);
    model.linearBias.resize(1);
    const auto weight = parseWeight(model.file("0.0.6"));
    try {
        GruLayerNormExecutableNetworkRuntime runtime(*weight);
        ADD_FAILURE() << "no assertion";
    } catch (const COMMON::ZvoAssertException& error) {
        EXPECT_EQ(error.message,
                  "GruLayerNormExecutableNetworkRuntime::GruLayerNormExecutableNetworkRuntime: wrong weights' sizes.");
    }
}

// The feature record starts unsized, {1, -1} with null data. The state appears as the second input
// and the second output, both {1, S} over one shared buffer that starts at zero.
TEST(GruExecutableNetworkBase, RecordsStartUnsizedOverAZeroState) {
    Random random(16);
    const auto model = BlockModel::cell(random, 4, 3, 2, 2, 2);
    const auto weight = parseWeight(model.file("0.0.6"));
    GruLayerNormExecutableNetwork network(std::make_shared<GruLayerNormExecutableNetworkRuntime>(*weight));
    const auto& inputs = network.inputs();
    const auto& outputs = network.outputs();
    ASSERT_EQ(inputs.size(), 2U);
    ASSERT_EQ(outputs.size(), 2U);
    EXPECT_EQ(inputs[0].name, "Input");
    EXPECT_EQ(inputs[0].data, nullptr);
    EXPECT_EQ(inputs[0].shape, (std::vector<int64_t>{1, -1}));
    EXPECT_EQ(outputs[0].name, "Output");
    EXPECT_EQ(outputs[0].shape, (std::vector<int64_t>{1, -1}));
    for (const auto* state : {&inputs[1], &outputs[1]}) {
        EXPECT_EQ(state->name, "State");
        EXPECT_EQ(state->shape, (std::vector<int64_t>{1, 4}));
        EXPECT_EQ(state->layout, 5);
        EXPECT_EQ(state->data, inputs[1].data);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(stateOf(network)[i], 0.0F);
    }
}

TEST(GruExecutableNetworkBase, ReshapeAcceptsOnlyItsOwnRecordsAndSaneShapes) {
    Random random(18);
    const auto model = BlockModel::cell(random, 4, 3, 2, 2, 2);
    const auto weight = parseWeight(model.file("0.0.6"));
    GruLayerNormExecutableNetwork network(std::make_shared<GruLayerNormExecutableNetworkRuntime>(*weight));
    const std::string prefix = "GruExecutableNetworkBase::reshapeTensor: ";

    // Refused shapes: one or three dimensions, {1, -90}, a first dimension of INT64_MAX, and a
    // second dimension of 2^31.
    for (const auto& shape : std::vector<std::vector<int64_t>>{
             {90}, {1, 90, 1}, {1, -90}, {INT64_MAX, 2}, {1, int64_t{1} << 31}}) {
        expectThrowExactly<COMMON::ZvoInvalidParameterException>(
            [&] { network.reshapeTensor(network.inputs()[0], shape); }, prefix + "Invalid reshape dimensions.");
    }
    // A copy of the record, though equal in every field, is refused as not being the network's own
    // tensor.
    const auto copy = network.inputs()[0];
    expectThrowExactly<COMMON::ZvoInvalidParameterException>([&] { network.reshapeTensor(copy, {1, 3}); },
                                                              prefix + "Invalid tensor to reshape.");
    expectThrowExactly<COMMON::ZvoInvalidParameterException>(
        [&] { network.reshapeTensor(network.inputs()[1], {1, 3}); },
        prefix + "Only input and output tensors may be reshaped.");

    // {-1, -90} is accepted; it keeps that shape and binds 90 zeroed floats.
    network.reshapeTensor(network.inputs()[0], {-1, -90});
    EXPECT_EQ(network.inputs()[0].shape, (std::vector<int64_t>{-1, -90}));
    const auto* data = static_cast<const float*>(network.inputs()[0].data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::count(data, data + 90, 0.0F), 90);
}

// After a frame the input goes back to {1, -1} while the output keeps {1, 2}. The same input then
// gives a different result because the state has moved, and reset brings back the first result.
TEST(GruExecutableNetworkBase, InferUnsizesTheInputAndResetRestartsTheStream) {
    Random random(19);
    const auto model = BlockModel::cell(random, 4, 3, 2, 2, 2);
    const auto weight = parseWeight(model.file("0.0.6"));
    GruLayerNormExecutableNetwork network(std::make_shared<GruLayerNormExecutableNetworkRuntime>(*weight));
    const auto x = random.values(3, 1.0F);
    const auto first = runFrame(network, x);
    EXPECT_EQ(network.inputs()[0].shape, (std::vector<int64_t>{1, -1}));
    EXPECT_EQ(network.outputs()[0].shape, (std::vector<int64_t>{1, 2}));
    EXPECT_NE(runFrame(network, x), first);
    network.reset();
    EXPECT_EQ(runFrame(network, x), first);
}

// A 2-float input where 3 are expected asserts inside the runtime. Afterwards the input is unsized
// again, both state records still share one buffer, and a correct frame still gives 2 outputs.
TEST(GruExecutableNetworkBase, AFailedStepLeavesTheRecordsBoundAndTheInputUnsized) {
    Random random(20);
    const auto model = BlockModel::cell(random, 4, 3, 2, 2, 2);
    const auto weight = parseWeight(model.file("0.0.6"));
    GruLayerNormExecutableNetwork network(std::make_shared<GruLayerNormExecutableNetworkRuntime>(*weight));
    runFrame(network, random.values(3));
    try {
        runFrame(network, random.values(2));
        ADD_FAILURE() << "no assertion";
    } catch (const COMMON::ZvoAssertException& error) {
        EXPECT_EQ(error.message, "GruLayerNormExecutableNetworkRuntime::run: incorrect input dimensions for gru.");
    }
    EXPECT_EQ(network.inputs()[0].shape, (std::vector<int64_t>{1, -1}));
    EXPECT_EQ(network.outputs()[1].data, network.inputs()[1].data);
    EXPECT_EQ(runFrame(network, random.values(3)).size(), 2U);
}

}  // namespace
}  // namespace MURMO::TEST::GRU
