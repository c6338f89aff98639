/*
 * These tests open the voice-isolation container named by MURMO_VI_CONTAINER and check its
 * frame-processor settings and its two networks. A fixture shares a blob loader and a config
 * reader between the tests. Its fpConfig parses the file that the reader lists under "fpConfig".
 * Its loadNetwork builds an executable-network configuration from a named inference entry and
 * hands it to the engine singleton. The network tests feed sine features one step at a time into a
 * single loaded network and compare each step's output with the values stored per step in a JSON
 * file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cask_reader/CaskBlobLoader.h"
#include "cask_reader/CaskConfigReader.h"
#include "common/TextConversion.h"
#include "inference-engine/ExecutableNetworkConfiguration.h"
#include "inference-engine/factory/InferenceEngine.h"

namespace {

using MURMO::CaskReader::CaskBlobLoader;
using MURMO::CaskReader::CaskConfigReader;

// Fixture that builds a fresh loader and reader for each test.
class VoiceIsolationContainer : public ::testing::Test {
protected:
    // The reader is built from the loader's config. This works only because loader is declared
    // before reader, so moving the member declarations would hand the reader an unconstructed
    // loader.
    VoiceIsolationContainer()
        : loader(MURMO::COMMON::utf8ToWide(MURMO_VI_CONTAINER), true), reader(loader.getConfig()) {}

    nlohmann::json fpConfig() {
        const auto bytes = loader.getFileContent(reader.getFpFileConfigByName("fpConfig").at("fileUid"));
        // The arguments are no callback, exceptions on, and comments not ignored. Malformed JSON,
        // or JSON with comments, throws and fails the test.
        return nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, true, false);
    }

    // The entry under configName supplies the engine type. The file entry fileName inside it
    // supplies the uid whose bytes become the model. at() throws if either key is absent.
    std::shared_ptr<MURMO::INFER::IExecutableNetwork> loadNetwork(const std::string& configName,
                                                                  const std::string& fileName) {
        const auto entry = reader.getInferenceConfigByName(configName);
        auto config = std::make_shared<MURMO::INFER::ExecutableNetworkConfiguration>();
        config->engType = MURMO::INFER::engineTypeFromString(entry.at("engType"));
        config->fileUid = reader.getInferenceFileConfigByName(configName, fileName).at("fileUid");
        config->modelBytes = loader.getFileContent(config->fileUid);
        config->threadCount = 1;
        return MURMO::INFER::InferenceEngine::getInstance().loadNetwork(config);
    }

    CaskBlobLoader loader;
    CaskConfigReader reader;
};

TEST_F(VoiceIsolationContainer, ConfiguresTheClassicPipelineWithTheSpeechDetector) {
    const auto config = fpConfig();
    EXPECT_EQ(config.at("csdEnabled"), true);
    EXPECT_EQ(config.at("vadEnabled"), false);
    EXPECT_EQ(config.at("workingSampleRate"), 32000);
    EXPECT_EQ(config.at("step"), 480);
    EXPECT_EQ(config.at("frameCount"), 4);
    EXPECT_EQ(config.at("normalizationParams").at("weight_MU").size(), 150U);
    EXPECT_EQ(config.at("normalizationParams").at("weight_SD").size(), 150U);
    const auto& csd = config.at("csdConfig");
    EXPECT_EQ(csd.at("workingSampleRate"), 32000);
    EXPECT_EQ(csd.at("step"), 480);
    EXPECT_EQ(csd.at("compressRate"), 4);
    EXPECT_EQ(csd.at("frameCount"), 1);
    EXPECT_EQ(csd.at("rmPower"), 3.0);
    EXPECT_EQ(csd.at("rescaleRange"), config.at("rescaleRange"));
    EXPECT_EQ(csd.at("normalizationParams").at("weight_MU").size(), 90U);
    EXPECT_EQ(csd.at("normalizationParams").at("weight_SD").size(), 90U);
    // A named lookup of a missing entry throws, so these two lines assert that a CSD inference
    // entry exists and that no VAD entry exists.
    EXPECT_NO_THROW(reader.getInferenceFileConfigByName("inferConfigCsd", "nativeModelCsd"));
    EXPECT_THROW(reader.getInferenceConfigByName("inferConfigVad"), std::exception);
}

// The engine's Mini GRU, built from the packed weight file, reproduces the
// steps the training code computed on the same features.
TEST_F(VoiceIsolationContainer, CleaningNetworkReproducesTheTrainedSteps) {
    const auto network = loadNetwork("inferConfigNc", "nativeModelNc");
    const auto& input = network->inputs().at(0);
    const auto& output = network->outputs().at(0);
    // 600 is the fpConfig's frameCount of 4 times the 150 entries of its normalisation vectors.
    ASSERT_EQ(input.shape, (std::vector<int64_t>{1, 600}));
    ASSERT_EQ(output.shape, (std::vector<int64_t>{1, 150}));

    std::ifstream file(MURMO_VI_EXPECTED_STEPS);
    const auto expected = nlohmann::json::parse(file).at("outputs");
    ASSERT_FALSE(expected.empty());
    for (size_t step = 0; step < expected.size(); ++step) {
        // The features are written straight into the tensor buffer the engine owns, and every
        // element is overwritten before each infer call.
        auto* features = static_cast<float*>(input.data);
        for (size_t i = 0; i < 600; ++i) {
            // The phase shifts by 1.3 per step, so each step sees different features. For example,
            // element 0 is sin(0) = 0 at step 0 and sin(1.3) ≈ 0.964 at step 1.
            features[i] = static_cast<float>(std::sin(0.37 * static_cast<double>(i) + 1.3 * static_cast<double>(step)));
        }
        network->infer();
        // The output pointer is fetched again after every infer call instead of being cached
        // before the loop.
        const auto* gains = static_cast<const float*>(network->outputs().at(0).data);
        for (size_t k = 0; k < 150; ++k) {
            // ASSERT stops at the first gain that differs from the stored value by more than 1e-4.
            // The message names the step and the gain index.
            ASSERT_NEAR(gains[k], expected[step][k].get<float>(), 1e-4) << "step " << step << " gain " << k;
        }
    }
}

// The engine's layer-norm GRU, built from the packed detector weights,
// reproduces the steps the training code computed, through the calling
// protocol of the frame classifier (input reshaped before every step).
TEST_F(VoiceIsolationContainer, SpeechDetectorReproducesTheTrainedSteps) {
    const auto network = loadNetwork("inferConfigCsd", "nativeModelCsd");
    std::ifstream file(MURMO_VI_CSD_EXPECTED_STEPS);
    const auto expected = nlohmann::json::parse(file).at("outputs");
    ASSERT_FALSE(expected.empty());
    constexpr size_t kInputs = 90;
    for (size_t step = 0; step < expected.size(); ++step) {
        // The 90 here matches the 90-entry normalisation vectors of csdConfig.
        network->reshapeTensor(network->inputs().at(0), {1, static_cast<int64_t>(kInputs)});
        auto* features = static_cast<float*>(network->inputs().at(0).data);
        for (size_t i = 0; i < kInputs; ++i) {
            features[i] = static_cast<float>(std::sin(0.37 * static_cast<double>(i) + 1.3 * static_cast<double>(step)));
        }
        network->infer();
        const auto& output = network->outputs().at(0);
        // Each step yields a single value, which is compared within 1e-5. EXPECT lets the
        // remaining steps run after a mismatch.
        ASSERT_EQ(output.shape, (std::vector<int64_t>{1, 1}));
        EXPECT_NEAR(*static_cast<const float*>(output.data), expected[step][0].get<float>(), 1e-5) << "step " << step;
    }
}

}  // namespace
