/*
 * Checks the DeepFilterNet configuration loader against containers built from the shipped frame
 * processor config, a test model and a manifest. loadParams reads a container from memory, and the
 * same parameters are expected when the container is read from a file instead. A parameterised
 * suite applies one change per case to the JSON or the manifest. It then compares the exception
 * text, either exactly or by its prefix, so each stage of loading is shown to report under its own
 * heading.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/ZvoException.h"
#include "frame_processors/deepfilternet/DfConfigLoader.h"
#include "tests/frame_processors/deepfilternet/DfTestContainer.h"

namespace MURMO::Audio::NoiseCancellation {
namespace {

using nlohmann::json;
using TEST::dfManifest;
using TEST::makeDfContainer;
using TEST::readDfTestModel;
using TEST::shippedFpConfig;

DfParams loadParams(const std::vector<uint8_t>& container) {
    DfConfigLoader loader(container.data(), container.size());
    loader.load();
    return loader.getParams();
}

// Lists every value the shipped config should yield, plus the network config. Its model bytes must
// match the model packed into the container.
void expectShippedParams(const DfParams& params, const std::vector<uint8_t>& model) {
    const auto& pre = params.preprocessorParams;
    EXPECT_EQ(pre.trainVolume, 2000.0f);
    EXPECT_EQ(pre.initialBufferSize, 0u);
    EXPECT_EQ(pre.maxBufferSize, 200u);
    EXPECT_EQ(pre.energyThreshold, 2.5e-5f);
    EXPECT_EQ(pre.nCalculateSum, 100u);
    EXPECT_EQ(pre.frameLength, 480u);
    EXPECT_EQ(pre.ndDf, 150u);
    EXPECT_EQ(params.postprocessorParams.frameLength, 480u);
    EXPECT_EQ(params.postprocessorParams.numFreqs, 150u);
    EXPECT_EQ(params.postprocessorParams.dfOrder, 5u);
    EXPECT_EQ(params.workingSampleRate, 32000u);
    EXPECT_EQ(params.workingFrameDuration, 30u);
    EXPECT_EQ(params.step, 480u);
    ASSERT_NE(params.networkConfig, nullptr);
    EXPECT_EQ(params.networkConfig->engType, INFER::EngineType::ONNX);
    EXPECT_EQ(params.networkConfig->device, INFER::InferDevice::CPU);
    EXPECT_EQ(params.networkConfig->threadCount, 0);
    EXPECT_FALSE(params.networkConfig->fileUid.empty());
    ASSERT_NE(params.networkConfig->modelBytes, nullptr);
    EXPECT_EQ(*params.networkConfig->modelBytes, model);  // deciphered
}

TEST(DfConfigLoaderTest, ReadsTheShippedParametersFromMemoryIgnoringTheThreadCount) {
    json manifest = dfManifest();
    // The manifest asks for 4 threads, yet the loaded config still holds 0, so the thread count is
    // not taken from the manifest.
    manifest["inferConfigs"][0]["threadCount"] = 4;
    const auto model = readDfTestModel("df_identity");
    expectShippedParams(loadParams(makeDfContainer(shippedFpConfig().dump(), model, manifest)), model);
}

TEST(DfConfigLoaderTest, ReadsAContainerFile) {
    const auto model = readDfTestModel("df_identity");
    const auto container = makeDfContainer(shippedFpConfig().dump(), model);
    // The process id keeps concurrent test processes from sharing one file.
    const auto path = std::filesystem::temp_directory_path() / ("df-config-" + std::to_string(::getpid()) + ".cask");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(container.data()), static_cast<std::streamsize>(container.size()));
    DfConfigLoader loader(path.wstring());
    // The file is removed before load(), which shows that loading no longer needs the path.
    std::filesystem::remove(path);
    loader.load();
    expectShippedParams(loader.getParams(), model);
}

TEST(DfConfigLoaderTest, ConvertsNumbersAndBooleans) {
    json fpConfig = shippedFpConfig();
    fpConfig["dfGeneralParams"]["step"] = 480.7;
    fpConfig["dfPreprocessingParams"]["rescaledCoeffParams"]["trainVolume"] = true;
    // The step 480.7 truncates to 480, and true becomes 1 in a float field.
    const auto params = loadParams(makeDfContainer(fpConfig, "df_identity"));
    EXPECT_EQ(params.step, 480u);
    EXPECT_EQ(params.preprocessorParams.trainVolume, 1.0f);
}

// Describes one failure case. change edits the config tree or the manifest before packing, and
// exact picks a full message match over a prefix match.
struct LoadFailure {
    const char* name;
    std::function<void(json& fpConfig, json& manifest)> change;
    std::string expectedStart;  // the whole message when exact
    bool exact;
};

class DfConfigLoaderFailureTest : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(DfConfigLoaderFailureTest, FailsWithTheStageMessage) {
    const auto& failure = GetParam();
    json fpConfig = shippedFpConfig();
    json manifest = dfManifest();
    failure.change(fpConfig, manifest);
    // When a case replaces the config with a JSON string, that string is packed as the raw file
    // text. This is how broken or non-object text gets fed in.
    const std::string text = fpConfig.is_string() ? fpConfig.get<std::string>() : fpConfig.dump();
    const auto container = makeDfContainer(text, readDfTestModel("df_identity"), manifest);
    try {
        loadParams(container);
        ADD_FAILURE() << "nothing thrown";
    } catch (const COMMON::ZvoFileReadFailureException& error) {
        const std::string message = error.what();
        if (failure.exact) {
            EXPECT_EQ(message, failure.expectedStart);
        } else {
            // rfind from position 0 returns 0 only when the message starts with the expected text.
            EXPECT_EQ(message.rfind(failure.expectedStart, 0), 0u) << message;
        }
    }
}

// Messages begin with these stage texts, with no method name in front.
const std::string kFp = "Error reading frame processor config: ";
const std::string kInfer = "Error reading inference config: ";

INSTANTIATE_TEST_SUITE_P(
    Texts, DfConfigLoaderFailureTest,
    ::testing::Values(
        LoadFailure{"BooleanStep", [](json& fp, json&) { fp["dfGeneralParams"]["step"] = true; },
                    kFp + "[json.exception.type_error.302] type must be number, but is boolean", true},
        LoadFailure{"StringStep", [](json& fp, json&) { fp["dfGeneralParams"]["step"] = "480"; },
                    kFp + "[json.exception.type_error.302] type must be number, but is string", true},
        LoadFailure{"NegativeStep", [](json& fp, json&) { fp["dfGeneralParams"]["step"] = -480; }, kFp, false},
        LoadFailure{"NegativeFractionalStep", [](json& fp, json&) { fp["dfGeneralParams"]["step"] = -0.5e30; }, kFp,
                    false},
        LoadFailure{"NoGeneralSection", [](json& fp, json&) { fp.erase("dfGeneralParams"); }, kFp, false},
        LoadFailure{"NotAnObject", [](json& fp, json&) { fp = "[1, 2]"; }, kFp, false},
        LoadFailure{"NotJson", [](json& fp, json&) { fp = "{\"dfGeneralParams\": "; }, kFp, false},
        LoadFailure{"Comment", [](json& fp, json&) { fp = "/* shipped */ " + shippedFpConfig().dump(); }, kFp, false},
        LoadFailure{"NoFpConfigFile",
                    [](json&, json& manifest) { manifest["frameProcessorConfig"]["files"] = json::array(); }, kFp,
                    false},
        LoadFailure{"LowerCaseDevice",
                    [](json&, json& manifest) { manifest["inferConfigs"][0]["deviceToRun"] = "cpu"; },
                    kInfer + "Unknown infer device: cpu", true},
        LoadFailure{"UnknownEngine",
                    [](json&, json& manifest) { manifest["inferConfigs"][0]["engType"] = "TensorFlow"; },
                    kInfer + "Unknown engine type: TensorFlow", true},
        LoadFailure{"NoEngineType", [](json&, json& manifest) { manifest["inferConfigs"][0].erase("engType"); }, kInfer,
                    false},
        LoadFailure{"NoInferConfig", [](json&, json& manifest) { manifest["inferConfigs"][0]["name"] = "other"; },
                    kInfer, false}),
    [](const ::testing::TestParamInfo<LoadFailure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace MURMO::Audio::NoiseCancellation
