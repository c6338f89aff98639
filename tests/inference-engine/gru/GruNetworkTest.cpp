// What every network kind over GruNetwork does alike: its steps follow its
// reference model, and an empty runtime is asserted under its class name.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Assert.h"
#include "inference-engine/gru/GruNetworks.h"
#include "tests/inference-engine/gru/BlockModels.h"
#include "tests/inference-engine/gru/MiniModels.h"
#include "tests/inference-engine/gru/NetworkProtocol.h"
#include "tests/inference-engine/gru/SepDenseModels.h"

namespace MURMO::TEST::GRU {
namespace {

using INFER::IExecutableNetwork;

// A model as a step check needs it: its weights, its state and input lengths
// and its reference step.
struct ReferenceModel {
    // Shared so the list can be returned by value; each test builds its runtime from *weight.
    std::shared_ptr<INFER::Weight> weight;
    std::size_t stateLength = 0;
    std::size_t inputLength = 0;
    // Takes the reference state by reference, advances it in place and returns that step's
    // outputs.
    std::function<Vec(Vec&, const Vec&)> step;
};

// Binds a member step function to a copy of the model held in the closure, so the step outlives
// the caller's model; stateLength is read from model.S before the model is moved into it.
template <class Model>
ReferenceModel referenceModel(std::shared_ptr<INFER::Weight> weight, std::size_t inputLength, Model model,
                              Vec (Model::*step)(Vec&, const Vec&) const) {
    const std::size_t stateLength = model.S;
    return {std::move(weight), stateLength, inputLength,
            [model = std::move(model), step](Vec& h, const Vec& x) { return (model.*step)(h, x); }};
}

// Models of the block make, one for each {blocks, linear matrices} pair, of
// the given {state, input, output} lengths.
std::vector<ReferenceModel> blockModels(Random& random, const std::array<std::size_t, 3>& lengths,
                                        const std::vector<std::pair<std::size_t, std::size_t>>& blockCounts,
                                        const std::string& version, Vec (BlockModel::*step)(Vec&, const Vec&) const) {
    std::vector<ReferenceModel> models;
    // Each pair gives one model; lengths hold the state, input and output lengths in that order,
    // and the models differ because each one draws further from the shared generator.
    for (const auto& [blocks, linearCount] : blockCounts) {
        const auto model = BlockModel::cell(random, lengths[0], lengths[1], lengths[2], blocks, linearCount);
        // The input length comes from the built model's I.
        models.push_back(referenceModel(parseWeight(model.file(version)), model.I, model, step));
    }
    return models;
}

// The networks over GruExecutableNetworkBase: "Input" reshaped to the
// features, the state in the second output.
struct BlockProtocol {
    static constexpr double kTolerance = 2e-5;

    // Both members delegate to the shared protocol helpers; the state length goes unused because
    // the state sits in its own output.
    static std::vector<float> frame(IExecutableNetwork& network, const std::vector<float>& features) {
        return runFrame(network, features);
    }
    static const float* state(IExecutableNetwork& network, std::size_t) { return stateOf(network); }
};

// The mini networks: fixed records, the state in front of the features.
struct MiniProtocol {
    // Tighter than the block kinds' 2e-5.
    static constexpr double kTolerance = 1e-5;

    static std::vector<float> frame(IExecutableNetwork& network, const std::vector<float>& features) {
        // Only the features are written, behind the state in the record, so the state the network
        // kept from the last step is left in place.
        std::copy(features.begin(), features.end(), miniFeatures(network));
        network.infer();
        // The output count comes from output 0's second dimension, so a wrong width shows up as a
        // size mismatch in the test.
        return {miniOutputs(network), miniOutputs(network) + network.outputs()[0].shape[1]};
    }
    static const float* state(IExecutableNetwork& network, std::size_t stateLength) {
        return miniState(network, stateLength);
    }
};

// Each kind: its network and runtime, the class name its messages carry, and
// its reference models drawn from a generator of the given seed.
struct LayerNorm : BlockProtocol {
    using Network = INFER::GRU::GruLayerNormExecutableNetwork;
    using Runtime = INFER::GRU::GruLayerNormExecutableNetworkRuntime;
    // Serves both as the typed test's reported name and as the class name in the expected
    // assertion message.
    static constexpr const char* kName = "GruLayerNormExecutableNetwork";
    // A fixed seed per kind keeps its models and inputs the same from run to run.
    static constexpr unsigned kSeed = 12;

    // Three blocks as in the shipped detector, then one block with a spare linear matrix.
    static std::vector<ReferenceModel> models(Random& random) {
        // State 5, input 3, output 2, with {blocks, linear matrices} pairs {3, 3} and {1, 2},
        // written as version "0.0.6".
        return blockModels(random, {5, 3, 2}, {{3, 3}, {1, 2}}, "0.0.6", &BlockModel::layerNormStep);
    }
};

struct Modify : BlockProtocol {
    using Network = INFER::GRU::GruModifyExecutableNetwork;
    using Runtime = INFER::GRU::GruModifyExecutableNetworkRuntime;
    static constexpr const char* kName = "GruModifyExecutableNetwork";
    static constexpr unsigned kSeed = 13;

    static std::vector<ReferenceModel> models(Random& random) {
        // State 4, input 3, output 3, with three and then two blocks, each with three linear
        // matrices, written as version "0.0.5".
        return blockModels(random, {4, 3, 3}, {{3, 3}, {2, 3}}, "0.0.5", &BlockModel::modifyStep);
    }
};

struct SepDense : BlockProtocol {
    using Network = INFER::GRU::GruSepDenseExecutableNetwork;
    using Runtime = INFER::GRU::GruSepDenseExecutableNetworkRuntime;
    static constexpr const char* kName = "GruSepDenseExecutableNetwork";
    static constexpr unsigned kSeed = 25;

    static std::vector<ReferenceModel> models(Random& random) {
        std::vector<ReferenceModel> models;
        // One model with one block and one with three; the other arguments stay fixed.
        for (const std::size_t blocks : {1, 3}) {
            const auto model = SepDenseModel::random(random, 5, 4, 3, blocks);
            models.push_back(referenceModel(parseWeight(model.file()), model.I, model, &SepDenseModel::step));
        }
        return models;
    }
};

struct Mini : MiniProtocol {
    using Network = INFER::GRU::GruMiniExecutableNetwork;
    using Runtime = INFER::GRU::MINI::GruMiniExecutableNetworkRuntime;
    static constexpr const char* kName = "GruMiniExecutableNetwork";
    static constexpr unsigned kSeed = 1;

    static std::vector<ReferenceModel> models(Random& random) {
        // The input length is F: only the features, which go behind the state in the same record.
        const auto model = MiniModel::random(random, 6, 4, 5, 3);
        return {referenceModel(parseWeight(model.file()), model.F, model, &MiniModel::step)};
    }
};

struct MiniLora : MiniProtocol {
    using Network = INFER::GRU::GruMiniLoraExecutableNetwork;
    using Runtime = INFER::GRU::MINI::GruMiniLoraExecutableNetworkRuntime;
    static constexpr const char* kName = "GruMiniLoraExecutableNetwork";
    static constexpr unsigned kSeed = 3;

    static std::vector<ReferenceModel> models(Random& random) {
        // State 5, features 3, head width 7 and 4 outputs, as MiniLoraModel::random takes them.
        const auto model = MiniLoraModel::random(random, 5, 3, 7, 4);
        return {referenceModel(parseWeight(model.file()), model.F, model, &MiniLoraModel::step)};
    }
};

// Empty fixture: the tests need only TypeParam.
template <class Kind>
class GruNetworkKind : public ::testing::Test {};

struct KindName {
    template <class Kind>
    static std::string GetName(int) {
        return Kind::kName;
    }
};

using Kinds = ::testing::Types<LayerNorm, Modify, SepDense, Mini, MiniLora>;
TYPED_TEST_SUITE(GruNetworkKind, Kinds, KindName);

// Each model gets a fresh network and a zero reference state, then eight frames with inputs in
// [-1, 1) drawn after the models; outputs and states are compared after every step.
TYPED_TEST(GruNetworkKind, StepsMatchTheReference) {
    using Kind = TypeParam;
    Random random(Kind::kSeed);
    for (const ReferenceModel& model : Kind::models(random)) {
        typename Kind::Network network(std::make_shared<typename Kind::Runtime>(*model.weight));
        Vec h(model.stateLength, 0.0);
        for (int step = 0; step < 8; ++step) {
            const auto x = random.values(model.inputLength, 1.0F);
            const auto y = Kind::frame(network, x);
            const Vec expected = model.step(h, toDouble(x));
            // ASSERT stops here so that expectNear, which reads expected.size() values from y,
            // never reads past a shorter output.
            ASSERT_EQ(y.size(), expected.size());
            expectNear(y.data(), expected, Kind::kTolerance, "output of step " + std::to_string(step));
            // h has just been advanced by the reference step, so this compares the states after
            // the same frame.
            expectNear(Kind::state(network, model.stateLength), h, Kind::kTolerance,
                       "state of step " + std::to_string(step));
        }
    }
}

TYPED_TEST(GruNetworkKind, EmptyRuntimeIsAsserted) {
    const std::string name = TypeParam::kName;
    try {
        // Any exception type other than ZvoAssertException is not caught and fails the test
        // through gtest.
        typename TypeParam::Network network(nullptr);
        ADD_FAILURE() << "no assertion";
    } catch (const COMMON::ZvoAssertException& error) {
        // The expected message has no trailing period.
        EXPECT_EQ(error.message, name + "::" + name + ": runtimeNetworkPtr is nullptr");
    }
}

}  // namespace
}  // namespace MURMO::TEST::GRU
