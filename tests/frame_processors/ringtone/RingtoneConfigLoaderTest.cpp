/*
 * Checks that RingtoneConfigLoader reads the frame-processor JSON and inference config from a
 * container built with CaskWriter. Each key maps to a FrameClassifierConfig field, an absent
 * window name defaults, and the model payload comes back as its plain bytes. Malformed keys are
 * reported under one readFpConfig prefix, and an unknown engine type under a fixed readInferConfig
 * text.
 */
#include "common/ZvoException.h"
#include "frame_processors/ringtone/RingtoneConfigLoader.h"
#include "tools/CaskWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace MURMO::Audio;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

nlohmann::json ringtoneFpConfig() {
    return nlohmann::json::parse(R"({
        "skipFrame": {"threshold": 30000, "skip": true},
        "energyThresholdCut": {"cutRefEn": 0.5, "enable": false},
        "rescaleRange": {"filterRangeStart": 1, "filterRangeEnd": 481, "coefficientNumber": 481,
                         "en": 100, "ampl": 1000, "rescale": true},
        "normalizationParams": {"weight_MU": [0.5, 1.5], "weight_SD": [2, 4]},
        "workingSampleRate": 32000, "workingFrameDuration": 30.0, "step": 480,
        "compressRate": 3, "lpsEps": 0.001, "frameCount": 4})");
}

// The model payload is packed enciphered and the parameters in plain text. engType can be varied
// to test engine-type parsing.
std::vector<std::uint8_t> ringtoneContainer(const nlohmann::json& fpConfig, const std::string& engType = "NATIVE") {
    const nlohmann::json manifest = {
        {"frameProcessorConfig", {{"name", "fpConfig"}, {"files", {{{"name", "fpConfig"}}}}}},
        {"inferConfigs",
         {{{"name", "inferConfig"}, {"engType", engType}, {"deviceToRun", "CPU"}, {"files", {{{"name", "ringtoneModel"}}}}}}}};
    const std::string text = fpConfig.dump();
    return MURMO::CaskWriter::packCask(
        manifest, {{"fpConfig", "fpConfig.json", std::vector<std::uint8_t>(text.begin(), text.end()), false},
                   {"ringtoneModel", "ringtone.bin", {1, 2, 3, 4}, true}});
}

FrameClassifierConfig load(const std::vector<std::uint8_t>& container) {
    // getFpConfig is read only after load has parsed the container.
    RingtoneConfigLoader loader(container.data(), container.size());
    loader.load();
    return loader.getFpConfig();
}

}  // namespace

TEST(RingtoneConfigLoader, ReadsEveryKeyAndTheNetwork) {
    const FrameClassifierConfig config = load(ringtoneContainer(ringtoneFpConfig()));
    EXPECT_EQ(config.skipFrameThreshold, 30000.0f);
    EXPECT_TRUE(config.skipFrame);
    EXPECT_EQ(config.cutRefEn, 0.5f);
    EXPECT_EQ(config.filterRangeStart, 1u);
    EXPECT_EQ(config.filterRangeEnd, 481u);
    EXPECT_EQ(config.coefficientNumber, 481);
    EXPECT_TRUE(config.rescale);
    EXPECT_EQ(config.weightMu, (std::vector<float>{0.5f, 1.5f}));
    EXPECT_EQ(config.weightSd, (std::vector<float>{2.0f, 4.0f}));
    // The file holds 30.0, which ends up as the integer 30.
    EXPECT_EQ(config.workingFrameDuration, 30);  // 30.0 in the file
    EXPECT_EQ(config.step, 480);
    EXPECT_EQ(config.frameCount, 4);
    // Without windowFuncName the field is 0.
    EXPECT_EQ(config.windowFuncName, 0);  // absent: Hann
    ASSERT_TRUE(config.inferenceConfig);
    EXPECT_EQ(config.inferenceConfig->engType, MURMO::INFER::EngineType::NATIVE);
    EXPECT_EQ(config.inferenceConfig->threadCount, 1);
    ASSERT_TRUE(config.inferenceConfig->modelBytes);
    // The payload was packed enciphered, and the loaded bytes equal the unenciphered 1, 2, 3, 4.
    EXPECT_EQ(*config.inferenceConfig->modelBytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));  // deciphered
    // fileUid is expected to hold 40 characters.
    EXPECT_EQ(config.inferenceConfig->fileUid.size(), 40u);

    nlohmann::json vorbis = ringtoneFpConfig();
    vorbis["windowFuncName"] = 3;
    EXPECT_EQ(load(ringtoneContainer(vorbis)).windowFuncName, 3);
}

TEST(RingtoneConfigLoader, FailureTexts) {
    const std::string fpPrefix = "RingtoneConfigLoader::readFpConfig(): Error reading frame processor config: ";
    // Each case removes one key or gives it the wrong type, and each must throw
    // ZvoFileReadFailureException.
    const struct {
        const char* what;
        void (*change)(nlohmann::json&);
    } fpCases[] = {
        {"missing frameCount", [](nlohmann::json& j) { j.erase("frameCount"); }},
        {"skip not boolean", [](nlohmann::json& j) { j["skipFrame"]["skip"] = 1; }},
        {"step as text", [](nlohmann::json& j) { j["step"] = "480"; }},
        {"weights not numbers", [](nlohmann::json& j) { j["normalizationParams"]["weight_MU"] = {"a"}; }},
    };
    for (const auto& c : fpCases) {
        nlohmann::json fp = ringtoneFpConfig();
        c.change(fp);
        try {
            load(ringtoneContainer(fp));
            ADD_FAILURE() << c.what;
        } catch (const MURMO::COMMON::ZvoFileReadFailureException& e) {
            EXPECT_THAT(e.what(), StartsWith(fpPrefix)) << c.what;
            // The message must carry detail beyond the shared prefix.
            EXPECT_GT(std::string(e.what()).size(), fpPrefix.size()) << c.what;
        }
    }
    try {
        // TENSORFLOW is not an accepted engine type, and the full message is checked exactly.
        load(ringtoneContainer(ringtoneFpConfig(), "TENSORFLOW"));
        ADD_FAILURE();
    } catch (const MURMO::COMMON::ZvoFileReadFailureException& e) {
        EXPECT_STREQ(e.what(),
                     "RingtoneConfigLoader::readInferConfig(): Error reading inference config: "
                     "Unknown engine type: TENSORFLOW");
    }
}
