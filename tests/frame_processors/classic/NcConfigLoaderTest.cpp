/*
 * Checks how the classic configuration loader reads a packed container holding a manifest, a frame
 * processor JSON file and two model payloads. The load helper packs a container from a JSON tree
 * and the fixed payloads, builds a loader over that buffer and runs load(). failureOf turns an
 * expected exception into its message text. Each test changes the shipped-style JSON or the
 * manifest one key at a time. It then checks the parsed values, the defaults, and the two message
 * prefixes that separate frame processor errors from inference errors.
 */
#include "frame_processors/classic/NcConfigLoader.h"

#include "common/ZvoException.h"
#include "tests/frame_processors/classic/ClassicContainer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace MURMO::TEST::Classic {
namespace {

using Audio::NoiseCancellation::NcConfigLoader;
using testing::HasSubstr;
using testing::StartsWith;

// These are arbitrary payloads, used only for comparison with the model bytes the loader hands
// back.
const std::vector<std::uint8_t> kNcModel{1, 2, 3, 4};
const std::vector<std::uint8_t> kCsdModel{5, 6, 7};

std::unique_ptr<NcConfigLoader> load(const nlohmann::json& fp, const nlohmann::json& manifest = classicManifest()) {
    const auto container = packClassic(manifest, fp.dump(), kNcModel, kCsdModel);
    auto loader = std::make_unique<NcConfigLoader>(container.data(), container.size());
    loader->load();
    return loader;
}

// Only the named exception type is caught, and any other type escapes and fails the test. A load
// that succeeds yields "no failure", so the mismatch shows up in the expectation.
template <typename Exception>
std::string failureOf(const nlohmann::json& fp, const nlohmann::json& manifest = classicManifest()) {
    try {
        load(fp, manifest);
    } catch (const Exception& e) {
        return e.what();
    }
    return "no failure";
}

// Frame processor errors arrive as ZvoInvalidParameterException and inference errors as
// ZvoFileReadFailureException, and each message starts with its own prefix.
constexpr const char* kFpPrefix = "NcConfigLoader::readFpConfig: Error reading frame processor config: ";
constexpr const char* kInferPrefix = "NcConfigLoader::readInferConfig: Error reading inference config: ";

TEST(NcConfigLoader, ReadsAShippedStyleContainer) {
    const auto loader = load(classicFpJson());
    const auto& fp = loader->getFpConfig();
    EXPECT_EQ(fp.workingFrameDuration, 30);
    EXPECT_EQ(fp.step, 480);
    EXPECT_EQ(fp.lpsEps, 1000.0f);
    EXPECT_EQ(fp.rescaleRange.filterRangeEnd, 481u);
    EXPECT_EQ(fp.backgroundSpeakerFix.runFrameCount, 40.0f);
    EXPECT_EQ(fp.freeze.freezeHighEnThr, 710.0f);
    ASSERT_EQ(fp.normalizationParams.weightMu.size(), 150u);
    EXPECT_FLOAT_EQ(fp.normalizationParams.weightMu[0], 15.3258f);
    EXPECT_TRUE(fp.csdEnabled);
    EXPECT_FALSE(fp.vadEnabled);
    EXPECT_EQ(fp.csd.compressRate, 4);
    EXPECT_EQ(fp.csd.rmPower, 3.0f);
    EXPECT_EQ(fp.csd.frameCount, 1);
    EXPECT_EQ(fp.csd.normalizationParams.weightSd.size(), 90u);

    const auto nc = loader->getNcInferConfig();
    ASSERT_NE(nc, nullptr);
    EXPECT_EQ(nc->engType, INFER::EngineType::NATIVE);
    EXPECT_EQ(nc->device, INFER::InferDevice::CPU);
    EXPECT_EQ(nc->threadCount, 1);
    ASSERT_NE(nc->modelBytes, nullptr);
    EXPECT_EQ(*nc->modelBytes, kNcModel);
    EXPECT_EQ(nc->fileUid.size(), 40u);
    const auto csd = loader->getCsdInferConfig();
    ASSERT_NE(csd, nullptr);
    EXPECT_EQ(*csd->modelBytes, kCsdModel);
    // The shipped JSON enables CSD and not VAD, so only the VAD inference config is absent.
    EXPECT_EQ(loader->getVadInferConfig(), nullptr);
}

TEST(NcConfigLoader, OptionalKeysTakeTheirDefaults) {
    nlohmann::json fp = classicFpJson();
    fp["csdConfig"].erase("rmPower");
    // Without rmPower, the CSD config falls back to 2.
    EXPECT_EQ(load(fp)->getFpConfig().csd.rmPower, 2.0f);

    fp.erase("csdEnabled");
    fp.erase("csdConfig");
    const auto loader = load(fp);
    EXPECT_FALSE(loader->getFpConfig().csdEnabled);
    EXPECT_FALSE(loader->getFpConfig().vadEnabled);
    // With the flag gone, CSD is off and no CSD inference config is built, even though the
    // manifest still lists one.
    EXPECT_EQ(loader->getCsdInferConfig(), nullptr);
    EXPECT_EQ(loader->getVadInferConfig(), nullptr);

    nlohmann::json manifest = classicManifest();
    // The thread count is taken from the manifest entry and kept as given.
    manifest["inferConfigs"][0]["threadCount"] = 3;
    EXPECT_EQ(load(classicFpJson(), manifest)->getNcInferConfig()->threadCount, 3);
}

TEST(NcConfigLoader, NumbersAcceptAnyNumberOrBooleanButBooleansOnlyBooleans) {
    nlohmann::json fp = classicFpJson();
    fp["step"] = 480.9;
    fp["lpsEps"] = true;
    fp["rescaleRange"]["filterRangeStart"] = 1.0;
    const auto loader = load(fp);
    // Numeric fields accept any JSON number or boolean: 480.9 truncates to 480, and true becomes
    // 1.
    EXPECT_EQ(loader->getFpConfig().step, 480);
    EXPECT_EQ(loader->getFpConfig().lpsEps, 1.0f);
    EXPECT_EQ(loader->getFpConfig().rescaleRange.filterRangeStart, 1u);

    fp = classicFpJson();
    fp["smoothRmModify"] = 0;
    // A boolean field refuses even 0, and the message carries the JSON library's type_error 302
    // text after the prefix.
    EXPECT_EQ(failureOf<COMMON::ZvoInvalidParameterException>(fp),
              std::string(kFpPrefix) + "[json.exception.type_error.302] type must be boolean, but is number");
    fp = classicFpJson();
    fp["normalizationParams"]["weight_MU"][3] = "x";
    // A single string inside the weight_MU array makes the whole file fail.
    EXPECT_THAT(failureOf<COMMON::ZvoInvalidParameterException>(fp),
                StartsWith(std::string(kFpPrefix) + "[json.exception.type_error.302] type must be number"));
}

TEST(NcConfigLoader, FrameProcessorFailuresCarryTheReadFpConfigPrefix) {
    nlohmann::json fp = classicFpJson();
    fp.erase("frameCount");
    // A missing required key is named in the message, whether it sits at the top level or inside a
    // nested section.
    EXPECT_THAT(failureOf<COMMON::ZvoInvalidParameterException>(fp),
                AllOf(StartsWith(kFpPrefix), HasSubstr("frameCount")));

    fp = classicFpJson();
    fp["csdConfig"].erase("lpsEps");
    EXPECT_THAT(failureOf<COMMON::ZvoInvalidParameterException>(fp), AllOf(StartsWith(kFpPrefix), HasSubstr("lpsEps")));

    // JSON comments are refused with a parse_error. readFpConfig is called on its own here,
    // without load().
    const auto container = packClassic(classicManifest(), "{\"volumeUp\": // no comments\n{}}", kNcModel, kCsdModel);
    NcConfigLoader loader(container.data(), container.size());
    try {
        loader.readFpConfig();
        ADD_FAILURE() << "parsed a file with a comment";
    } catch (const COMMON::ZvoInvalidParameterException& e) {
        EXPECT_THAT(e.what(), AllOf(StartsWith(kFpPrefix), HasSubstr("parse_error")));
    }
}

TEST(NcConfigLoader, BothDetectorsEnabledAreRefused) {
    nlohmann::json fp = classicFpJson();
    fp["vadEnabled"] = true;
    // vadConfig is copied from csdConfig, so the two flags are the only fault.
    fp["vadConfig"] = fp["csdConfig"];
    EXPECT_EQ(failureOf<COMMON::ZvoInvalidParameterException>(fp),
              std::string(kFpPrefix) + "csdEnabled and vadEnabled cannot both be set: the pipeline runs one detector");
}

TEST(NcConfigLoader, InferenceFailuresCarryTheReadInferConfigPrefix) {
    nlohmann::json manifest = classicManifest();
    manifest["inferConfigs"][0]["engType"] = "TURBO";
    // An unknown engine name is quoted in the message.
    EXPECT_EQ(failureOf<COMMON::ZvoFileReadFailureException>(classicFpJson(), manifest),
              std::string(kInferPrefix) + "Unknown engine type: TURBO");

    manifest = classicManifest();
    // Removing the second manifest entry leaves CSD enabled but with no inferConfigCsd to read.
    manifest["inferConfigs"].erase(1);
    EXPECT_THAT(failureOf<COMMON::ZvoFileReadFailureException>(classicFpJson(), manifest),
                AllOf(StartsWith(kInferPrefix), HasSubstr("inferConfigCsd")));

    nlohmann::json fp = classicFpJson();
    // CSD is switched off, so enabling VAD alone reaches the missing inferConfigVad entry instead
    // of the refusal for both detectors.
    fp.erase("csdEnabled");
    fp["vadEnabled"] = true;
    fp["vadConfig"] = fp["csdConfig"];
    EXPECT_THAT(failureOf<COMMON::ZvoFileReadFailureException>(fp),
                AllOf(StartsWith(kInferPrefix), HasSubstr("inferConfigVad")));
}

}  // namespace
}  // namespace MURMO::TEST::Classic
