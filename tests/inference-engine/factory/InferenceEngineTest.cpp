/*
 * Drives InferenceEngine::loadNetwork with native configurations built from in-memory weight
 * files. The first tests check the exact exception type and message for a null configuration, a
 * missing payload, unserved engine types and unknown version strings. The rest load each native
 * model kind and step it beside the double-precision reference of its model helper, check that two
 * loads of one configuration keep separate state, and check that a load failing in its runtime
 * fails the same way again.
 */
#include <gtest/gtest.h>

#include <functional>

#include "common/ZvoException.h"
#include "inference-engine/factory/InferenceEngine.h"
#include "tests/inference-engine/gru/BlockModels.h"
#include "tests/inference-engine/gru/MiniModels.h"
#include "tests/inference-engine/gru/NetworkProtocol.h"
#include "tests/inference-engine/gru/SepDenseModels.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::TEST::GRU {
namespace {

using INFER::EngineType;
using INFER::ExecutableNetworkConfiguration;
using INFER::IExecutableNetwork;
using INFER::InferenceEngine;

// Both caches live for the whole process: every test uses file ids of its own.
std::shared_ptr<ExecutableNetworkConfiguration> nativeConfig(const std::string& fileUid,
                                                             const Tools::WeightFileWriter& file) {
    // Copies the writer's bytes into a shared const buffer, so the configuration does not depend
    // on the writer staying alive.
    auto config = std::make_shared<ExecutableNetworkConfiguration>();
    config->engType = EngineType::NATIVE;
    config->fileUid = fileUid;
    config->modelBytes = std::make_shared<const std::vector<uint8_t>>(file.bytes());
    return config;
}

TEST(InferenceEngine, RefusesAMissingConfigurationOrPayload) {
    auto withoutBytes = std::make_shared<ExecutableNetworkConfiguration>();
    // A null pointer and a configuration without modelBytes are refused with the same message.
    for (const auto& config : {std::shared_ptr<ExecutableNetworkConfiguration>(), withoutBytes}) {
        expectThrowExactly<COMMON::ZvoInvalidParameterException>(
            [&] { InferenceEngine::getInstance().loadNetwork(config); },
            "InferenceEngine::loadNetwork: Invalid ExecutableNetworkConfiguration");
    }
}

TEST(InferenceEngine, RefusesEnginesItDoesNotServe) {
    Random random(30);
    // Two named engine types and an integer cast to EngineType must all be refused with one
    // message, before the payload is used.
    for (const auto type : {EngineType::OPEN_VINO, EngineType::CORE_ML, static_cast<EngineType>(7)}) {
        auto config = nativeConfig("engine-type", MiniModel::random(random, 3, 2, 3, 2).file());
        config->engType = type;
        expectThrowExactly<COMMON::ZvoInvalidParameterException>(
            [&] { InferenceEngine::getInstance().loadNetwork(config); },
            "InferenceEngine::loadNetwork: Unsupported engine type");
    }
}

TEST(InferenceEngine, RefusesUnsupportedWeightVersions) {
    const struct {
        std::string version;
        std::string message;
    } cases[] = {
        {"0.0.6_fp16", "GruExecutableNetworkFactory::create: Unsupported GRU network type"},
        {"TRV_0.0.1_fp16", "GruExecutableNetworkFactory::create: Unsupported GRU network type"},
        {"0.0.6 ", "NativeExecutableNetworkFactory::create: Unsupported model version"},
        {"TRV_0.0.2", "NativeExecutableNetworkFactory::create: Unsupported model version"},
    };
    // Each file holds only a Version string. The first two versions reach the GRU factory and fail
    // there; the last two fail in the native factory. The trailing space in "0.0.6 " shows that
    // the version must match exactly.
    for (const auto& c : cases) {
        Tools::WeightFileWriter file;
        file.addString("Version", c.version);
        expectThrowExactly<COMMON::ZvoInvalidParameterException>(
            [&] { InferenceEngine::getInstance().loadNetwork(nativeConfig("version " + c.version, file)); },
            c.message);
    }
}

TEST(InferenceEngine, AnEmptyPayloadFailsInTheWeightFile) {
    // Only the ZvoException base type is required, so any subclass raised while reading the empty
    // file passes.
    auto config = nativeConfig("empty payload", Tools::WeightFileWriter());
    EXPECT_THROW(InferenceEngine::getInstance().loadNetwork(config), COMMON::ZvoException);
}

// Loads a model through the engine and steps it beside its reference; a
// network with a fixed input is written directly, the others are reshaped per frame.
void expectLoadedNetworkMatches(const std::string& fileUid, const Tools::WeightFileWriter& file, std::size_t S,
                                std::size_t I, bool fixedInput,
                                const std::function<Vec(Vec&, const Vec&)>& referenceStep) {
    // Five frames with seed 31, starting from a zero state of length S. referenceStep advances h
    // in place and returns the expected output; results must match within 1e-4.
    const auto network = InferenceEngine::getInstance().loadNetwork(nativeConfig(fileUid, file));
    ASSERT_NE(network, nullptr);
    Random random(31);
    Vec h(S, 0.0);
    for (int step = 0; step < 5; ++step) {
        const auto x = random.values(I, 1.0F);
        std::vector<float> y;
        // Fixed-input networks are written straight into input record 0, and their output length
        // comes from the last dimension of output 0. Other networks go through runFrame, which
        // reshapes per frame.
        if (fixedInput) {
            std::copy(x.begin(), x.end(), static_cast<float*>(network->inputs()[0].data));
            network->infer();
            const auto* data = static_cast<const float*>(network->outputs()[0].data);
            y.assign(data, data + network->outputs()[0].shape.back());
        } else {
            y = runFrame(*network, x);
        }
        const Vec expected = referenceStep(h, toDouble(x));
        ASSERT_EQ(y.size(), expected.size()) << fileUid;
        expectNear(y.data(), expected, 1e-4, fileUid + " step " + std::to_string(step));
    }
}

TEST(InferenceEngine, EveryNativeKindLoadsAndMatchesItsReference) {
    Random random(32);
    const auto mini = MiniModel::random(random, 5, 3, 4, 2);
    expectLoadedNetworkMatches("kind mini", mini.file(), 5, 3, true,
                               [&](Vec& h, const Vec& x) { return mini.step(h, x); });
    const auto lora = MiniLoraModel::random(random, 4, 3, 5, 2);
    expectLoadedNetworkMatches("kind mini lora", lora.file(), 4, 3, true,
                               [&](Vec& h, const Vec& x) { return lora.step(h, x); });
    const auto cell = BlockModel::cell(random, 4, 3, 2, 3, 3);
    for (const std::string version : {"0.0.6", "VAD_0.0.2"}) {
        expectLoadedNetworkMatches("kind layer norm " + version, cell.file(version), 4, 3, false,
                                   [&](Vec& h, const Vec& x) { return cell.layerNormStep(h, x); });
    }
    expectLoadedNetworkMatches("kind modify", cell.file("0.0.5"), 4, 3, false,
                               [&](Vec& h, const Vec& x) { return cell.modifyStep(h, x); });
    const auto vad = BlockModel::voiceActivity(random, 4, 2);
    expectLoadedNetworkMatches("kind voice activity", vad.file("VAD_0.0.1"), 4, 244, true,
                               [&](Vec& h, const Vec& x) { return vad.voiceActivityStep(h, x); });
    const auto sepDense = SepDenseModel::random(random, 4, 3, 2, 2);
    expectLoadedNetworkMatches("kind separable dense", sepDense.file(), 4, 3, false,
                               [&](Vec& h, const Vec& x) { return sepDense.step(h, x); });
}

// first is stepped twice before second is stepped once with the same input; second must still
// match a single reference step from a zero state, so loads do not share state.
TEST(InferenceEngine, LoadsOfOneModelGiveDistinctNetworksWithTheirOwnState) {
    Random random(33);
    const auto model = MiniModel::random(random, 4, 3, 4, 2);
    const auto config = nativeConfig("distinct networks", model.file());
    const auto first = InferenceEngine::getInstance().loadNetwork(config);
    const auto second = InferenceEngine::getInstance().loadNetwork(config);
    ASSERT_NE(first, second);
    const auto f = random.values(3, 1.0F);
    std::copy(f.begin(), f.end(), static_cast<float*>(first->inputs()[0].data));
    first->infer();
    first->infer();
    std::copy(f.begin(), f.end(), static_cast<float*>(second->inputs()[0].data));
    second->infer();
    Vec h(4, 0.0);
    expectNear(static_cast<const float*>(second->outputs()[0].data), model.step(h, toDouble(f)), 1e-5,
               "second network's first step");
}

// The file leaves out BaesGRU. Both attempts must throw the same logic_error, so the first failure
// does not change what the second attempt sees.
TEST(InferenceEngine, AFailedRuntimeLeavesNothingBehind) {
    Random random(34);
    const auto model = MiniModel::random(random, 4, 3, 4, 2);
    const auto config = nativeConfig("failing runtime", model.file({"BaesGRU"}));
    for (int attempt = 0; attempt < 2; ++attempt) {
        expectThrowExactly<std::logic_error>([&] { InferenceEngine::getInstance().loadNetwork(config); },
                                             "ERROR DATA With Key: BaesGRUdoesn't exists");
    }
}

}  // namespace
}  // namespace MURMO::TEST::GRU
