/*
 * Tests the mini and mini-lora GRU runtimes and their networks, built from parsed weight files.
 * The tests cover how the gate affects the first and second steps, runtimes shared by networks
 * that each keep their own state, the record layout, refused reshape and reset, and the exact
 * errors for missing, mistyped, misshapen or miscounted weight entries. The state-following tests
 * compare each network's outputs with MiniModel::step, advancing a double-precision state beside
 * it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "inference-engine/gru/GruNetworks.h"
#include "tests/inference-engine/gru/MiniModels.h"
#include "tests/inference-engine/gru/NetworkProtocol.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::TEST::GRU {
namespace {

using INFER::IExecutableNetwork;
using INFER::GRU::GruMiniExecutableNetwork;
using INFER::GRU::GruMiniLoraExecutableNetwork;
using INFER::GRU::MINI::GruMiniExecutableNetworkRuntime;
using INFER::GRU::MINI::GruMiniLoraExecutableNetworkRuntime;

// Float network outputs are compared with double references within this bound.
constexpr double kTolerance = 1e-5;

// Returns a shared runtime so that several networks can be built on one set of weights.
std::shared_ptr<GruMiniExecutableNetworkRuntime> miniRuntime(const std::shared_ptr<INFER::Weight>& weight) {
    return std::make_shared<GruMiniExecutableNetworkRuntime>(*weight);
}

// Starting from a zero state, models that differ only in gate and gate bias give equal first
// outputs. The second step starts from a non-zero state, and there the outputs must differ.
TEST(GruMiniNetwork, FirstStepDoesNotDependOnTheGate) {
    Random random(5);
    const auto model = MiniModel::random(random, 4, 3, 4, 2);
    auto otherGate = model;
    otherGate.gate = random.block(4, 7);
    otherGate.gateBias = random.values(4);
    const auto weight = parseWeight(model.file());
    const auto otherWeight = parseWeight(otherGate.file());
    GruMiniExecutableNetwork first(miniRuntime(weight));
    GruMiniExecutableNetwork second(miniRuntime(otherWeight));

    const auto f = random.values(3, 1.0F);
    for (auto* network : {&first, &second}) {
        std::copy(f.begin(), f.end(), miniFeatures(*network));
        network->infer();
    }
    for (std::size_t i = 0; i < model.O; ++i) {
        EXPECT_FLOAT_EQ(miniOutputs(first)[i], miniOutputs(second)[i]);
    }
    first.infer();
    second.infer();
    EXPECT_NE(miniOutputs(first)[0], miniOutputs(second)[0]) << "the gate must matter once the state is not zero";
}

// Two networks on one runtime get different inputs each step. Each must follow its own reference
// state, and b's state is also checked directly.
TEST(GruMiniNetwork, NetworksOnOneRuntimeKeepTheirOwnState) {
    Random random(6);
    const auto model = MiniModel::random(random, 5, 3, 4, 2);
    const auto weight = parseWeight(model.file());
    const auto runtime = miniRuntime(weight);
    GruMiniExecutableNetwork a(runtime);
    GruMiniExecutableNetwork b(runtime);
    Vec hA(5, 0.0), hB(5, 0.0);
    for (int step = 0; step < 5; ++step) {
        const auto fA = random.values(3, 1.0F);
        const auto fB = random.values(3, 1.0F);
        std::copy(fA.begin(), fA.end(), miniFeatures(a));
        std::copy(fB.begin(), fB.end(), miniFeatures(b));
        a.infer();
        b.infer();
        expectNear(miniOutputs(a), model.step(hA, toDouble(fA)), kTolerance, "network a");
        expectNear(miniOutputs(b), model.step(hB, toDouble(fB)), kTolerance, "network b");
        expectNear(miniState(b, 5), hB, kTolerance, "state of network b");
    }
}

// MiniModel(6, 4, 5, 3) gives an input of {1, 4} and an output of {1, 3}. The state has no record,
// but miniState reads it and it starts at zero.
TEST(GruMiniNetwork, RecordsExposeFeaturesAndOutputsOnly) {
    Random random(7);
    const auto model = MiniModel::random(random, 6, 4, 5, 3);
    const auto weight = parseWeight(model.file());
    GruMiniExecutableNetwork network(miniRuntime(weight));
    ASSERT_EQ(network.inputs().size(), 1U);
    ASSERT_EQ(network.outputs().size(), 1U);
    const auto& input = network.inputs()[0];
    EXPECT_EQ(input.name, "Input");
    EXPECT_EQ(input.shape, (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(input.elementType, INFER::TensorElementType::FLOAT32);
    EXPECT_EQ(input.layout, 5);
    const auto& output = network.outputs()[0];
    EXPECT_EQ(output.name, "Output");
    EXPECT_EQ(output.shape, (std::vector<int64_t>{1, 3}));
    for (std::size_t i = 0; i < model.S; ++i) {
        EXPECT_EQ(miniState(network, model.S)[i], 0.0F);
    }
}

// Both network kinds refuse to reshape even to the current shape, and refuse reset, with different
// exception types and messages that carry the class name.
TEST(GruMiniNetwork, ReshapeAndResetAreRefused) {
    Random random(8);
    const auto model = MiniModel::random(random, 4, 3, 4, 2);
    const auto lora = MiniLoraModel::random(random, 4, 3, 4, 2);
    const auto weight = parseWeight(model.file());
    const auto loraWeight = parseWeight(lora.file());
    GruMiniExecutableNetwork mini(miniRuntime(weight));
    GruMiniLoraExecutableNetwork miniLora(std::make_shared<GruMiniLoraExecutableNetworkRuntime>(*loraWeight));
    const struct {
        IExecutableNetwork* network;
        std::string name;
    } cases[] = {{&mini, "GruMiniExecutableNetwork"}, {&miniLora, "GruMiniLoraExecutableNetwork"}};
    for (const auto& c : cases) {
        const auto record = c.network->inputs()[0];
        expectThrowExactly<COMMON::ZvoFrameProcessingException>(
            [&] { c.network->reshapeTensor(c.network->inputs()[0], record.shape); },
            c.name + "::reshapeTensor: TRV model inputs and outputs cannot be reshaped.");
        expectThrowExactly<COMMON::ZvoRuntimeErrorException>([&] { c.network->reset(); },
                                                             c.name + "::reset: Not implemented");
    }
}

TEST(GruMiniNetwork, MissingOrMistypedKeyIsNamed) {
    Random random(9);
    const auto model = MiniModel::random(random, 4, 3, 4, 2);
    // For each key, leaving it out and writing it as a one-float vector of the wrong type give the
    // same logic_error; in the message the key runs straight into "doesn't exists" with no space.
    for (const std::string key : {"WeightLinear", "BaesLinear", "WeightGRU", "BaesGRU"}) {
        const auto missing = parseWeight(model.file({key}));
        auto mistypedFile = model.file({key});
        mistypedFile.addFloatVector(key, {1.0F});
        const auto mistyped = parseWeight(mistypedFile);
        for (const auto& weight : {missing, mistyped}) {
            expectThrowExactly<std::logic_error>([&] { GruMiniExecutableNetworkRuntime runtime(*weight); },
                                                 "ERROR DATA With Key: " + key + "doesn't exists");
        }
    }
    // A gate written as a tensor list, not a matrix, is treated the same as a missing key.
    auto gateAsList = model.file({"WeightGRU"});
    gateAsList.addTensors("WeightGRU", {tensorOf(model.gate)});
    const auto weight = parseWeight(gateAsList);
    expectThrowExactly<std::logic_error>([&] { GruMiniExecutableNetworkRuntime runtime(*weight); },
                                         "ERROR DATA With Key: WeightGRUdoesn't exists");
}

TEST(GruMiniNetwork, InconsistentShapesAreRefusedAtLoadNamingTheKey) {
    Random random(10);
    const auto base = MiniModel::random(random, 4, 3, 5, 2);
    const struct {
        std::function<void(MiniModel&)> change;
        std::string key;
    } cases[] = {
        // A head whose last width (the state length it implies) differs from the gate's.
        {[&](MiniModel& m) { m.head2 = random.block(6, 5), m.bias2 = random.values(6), m.head3 = random.block(2, 6); },
         "WeightGRU"},
        {[&](MiniModel& m) { m.candidate = random.block(3, 7), m.candidateBias = random.values(3); },
         "WeightLinear[0]"},
        {[&](MiniModel& m) { m.head1 = random.block(5, 3); }, "WeightLinear[1]"},
        {[&](MiniModel& m) { m.head2 = random.block(4, 6); }, "WeightLinear[2]"},
        {[&](MiniModel& m) { m.gate = random.block(4, 4); }, "WeightGRU"},
    };
    for (const auto& c : cases) {
        auto model = base;
        c.change(model);
        const auto weight = parseWeight(model.file());
        expectThrowExactly<COMMON::ZvoModelLoadingException>(
            [&] { GruMiniExecutableNetworkRuntime runtime(*weight); },
            "GruMiniExecutableNetworkRuntime::GruMiniExecutableNetworkRuntime: inconsistent shape of " + c.key);
    }

    // A WeightLinear list of three matrices instead of four is reported under the bare key,
    // without an index.
    auto shortFile = base.file({"WeightLinear"});
    shortFile.addTensors("WeightLinear", {tensorOf(base.candidate), tensorOf(base.head1), tensorOf(base.head2)});
    const auto weight = parseWeight(shortFile);
    expectThrowExactly<COMMON::ZvoModelLoadingException>(
        [&] { GruMiniExecutableNetworkRuntime runtime(*weight); },
        "GruMiniExecutableNetworkRuntime::GruMiniExecutableNetworkRuntime: inconsistent shape of WeightLinear");
}

TEST(GruMiniNetwork, LowRankCountsAreAssertedInOrder) {
    Random random(11);
    const auto model = MiniLoraModel::random(random, 4, 3, 4, 2);
    auto file = model.file();
    Tools::WeightFileWriter threeGates;
    // The three-gate file comes first in the bytes, ahead of the full model file, and
    // Weight::create parses the joined buffer. The test expects the gate-count assertion from
    // GruMiniLoraModule, not any complaint about the one-tensor WeightLinear.
    threeGates.addTensors("WeightGRU", {tensorOf(model.gru[0]), tensorOf(model.gru[1]), tensorOf(model.gru[1])});
    threeGates.addTensors("WeightLinear", {tensorOf(model.learner[0])});
    std::vector<uint8_t> bytes = threeGates.bytes();
    bytes.insert(bytes.end(), file.bytes().begin(), file.bytes().end());
    const std::shared_ptr<INFER::Weight> weight = INFER::Weight::create(bytes);
    ASSERT_NE(weight, nullptr);
    try {
        GruMiniLoraExecutableNetworkRuntime runtime(*weight);
        ADD_FAILURE() << "no assertion";
    } catch (const COMMON::ZvoAssertException& error) {
        EXPECT_EQ(error.message, "GRU weights must contain 2 weight tensors");
        EXPECT_EQ(error.function, "GruMiniLoraModule");
    }
}

}  // namespace
}  // namespace MURMO::TEST::GRU
