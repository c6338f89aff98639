/*
 * Tests name lookups in a parsed manifest: the frame-processor config, its files, the inference
 * configs and the files inside one named inference config. Each lookup returns the first element
 * whose "name" equals the requested string. A failure is rethrown with the method name and "Failed
 * to get config by name:" in front of either the reader's own "No config with name" message or the
 * JSON library's text. queryError turns each failure into a string so that the full message can be
 * compared.
 */
#include <gtest/gtest.h>

#include "cask_reader/CaskConfigReader.h"
#include "common/ZvoException.h"

namespace {

using MURMO::CaskReader::CaskConfigReader;
using MURMO::COMMON::ZvoInvalidParameterException;

// The manifest layout of the voice-isolation container.
const nlohmann::json voiceIsolationManifest = nlohmann::json::parse(R"({
    "frameProcessorConfig": {"name": "fpConfig", "processorType": "nc",
        "files": [{"name": "fpConfig", "fileName": "FrameProcessorCfg.json", "fileUid": "fp1"},
                  {"name": "fpConfig", "fileName": "second.json", "fileUid": "fp2"},
                  {"name": 1, "fileName": "number.json", "fileUid": "n1"}]},
    "inferConfigs": [
        {"name": "inferConfigNc", "deviceToRun": "CPU", "engType": "NATIVE",
         "files": [{"name": "nativeModelNc", "fileName": "trv.thw", "fileUid": "nc"}]},
        {"name": "inferConfigCsd", "deviceToRun": "CPU", "engType": "NATIVE",
         "files": [{"name": "nativeModelCsd", "fileName": "csd.thw", "fileUid": "csd"}]},
        {"name": "inferConfigNc", "files": [{"name": "late", "fileUid": "late"}]}]})");

// Runs the query and returns the text of an invalid-parameter exception, or "no error" when none
// is thrown. Other exception types propagate.
template <typename Query>
std::string queryError(Query query) {
    try {
        query();
    } catch (const ZvoInvalidParameterException& error) {
        return error.what();
    }
    return "no error";
}

TEST(CaskConfigReader, FindsTheFirstMatchByName) {
    const CaskConfigReader reader(voiceIsolationManifest);
    EXPECT_EQ(reader.getFrameProcessorConfig().at("name"), "fpConfig");
    // fp1 is returned, not fp2, because the search stops at the first match.
    EXPECT_EQ(reader.getFpFileConfigByName("fpConfig").at("fileUid"), "fp1");
    EXPECT_EQ(reader.getInferenceConfigByName("inferConfigCsd").at("engType"), "NATIVE");
    EXPECT_EQ(reader.getInferenceConfigByName("inferConfigNc").at("files").at(0).at("fileUid"), "nc");
    EXPECT_EQ(reader.getInferenceFileConfigByName("inferConfigCsd", "nativeModelCsd").at("fileUid"), "csd");
    // A later configuration of the same name is searched too.
    EXPECT_EQ(reader.getInferenceFileConfigByName("inferConfigNc", "late").at("fileUid"), "late");
}

// The "No config with name" text repeats the method prefix inside the wrapper. It names the file
// that was sought, not its config.
TEST(CaskConfigReader, MissingNamesAreWrapped) {
    const CaskConfigReader reader(voiceIsolationManifest);
    EXPECT_EQ(queryError([&] { reader.getInferenceFileConfigByName("inferConfigNc", "nativeModelCsd"); }),
              "CaskConfigReader::getInferenceFileConfigByName: Failed to get config by name: "
              "CaskConfigReader::getInferenceFileConfigByName: No config with name: nativeModelCsd");
    // The string "1" does not match the numeric name 1, because the comparison includes the JSON
    // type.
    EXPECT_EQ(queryError([&] { reader.getFpFileConfigByName("1"); }),
              "CaskConfigReader::getFpFileConfigByName: Failed to get config by name: "
              "CaskConfigReader::getFpFileConfigByName: No config with name: 1");
    EXPECT_EQ(queryError([&] { reader.getInferenceConfigByName("inferConfigVad"); }),
              "CaskConfigReader::getInferenceConfigByName: Failed to get config by name: "
              "CaskConfigReader::getInferenceConfigByName: No config with name: inferConfigVad");
}

TEST(CaskConfigReader, MalformedManifestsGiveTheLibraryText) {
    const CaskConfigReader noFrameProcessor(nlohmann::json::parse(R"({"inferConfigs": []})"));
    EXPECT_EQ(queryError([&] { noFrameProcessor.getFrameProcessorConfig(); }),
              "CaskConfigReader::getFrameProcessorConfig: Failed:"
              "[json.exception.out_of_range.403] key 'frameProcessorConfig' not found");
    EXPECT_EQ(queryError([&] { noFrameProcessor.getFpFileConfigByName("fpConfig"); }),
              "CaskConfigReader::getFpFileConfigByName: Failed to get config by name: "
              "[json.exception.out_of_range.403] key 'frameProcessorConfig' not found");
    // An empty inferConfigs list yields the not-found text for the file name rather than a library
    // error.
    EXPECT_EQ(queryError([&] { noFrameProcessor.getInferenceFileConfigByName("a", "b"); }),
              "CaskConfigReader::getInferenceFileConfigByName: Failed to get config by name: "
              "CaskConfigReader::getInferenceFileConfigByName: No config with name: b");

    // A candidate without "name" makes the lookup fail with the library's missing-key text instead
    // of skipping that candidate.
    const CaskConfigReader elementWithoutName(nlohmann::json::parse(R"({"inferConfigs": [{"files": []}]})"));
    EXPECT_EQ(queryError([&] { elementWithoutName.getInferenceConfigByName("a"); }),
              "CaskConfigReader::getInferenceConfigByName: Failed to get config by name: "
              "[json.exception.out_of_range.403] key 'name' not found");

    const CaskConfigReader notAnObject(nlohmann::json::array());
    EXPECT_EQ(queryError([&] { notAnObject.getInferenceConfigByName("a"); }),
              "CaskConfigReader::getInferenceConfigByName: Failed to get config by name: "
              "[json.exception.type_error.304] cannot use at() with array");
}

// When inferConfigs is an object, its member values are searched. The library keeps object keys
// sorted, so "a" is found before "z" whatever order the text uses.
TEST(CaskConfigReader, ObjectListsAreSearchedByMemberValuesInKeyOrder) {
    const CaskConfigReader reader(nlohmann::json::parse(R"({"inferConfigs": {
        "z": {"name": "x", "files": [], "order": "z"},
        "a": {"name": "x", "files": [], "order": "a"}}})"));
    EXPECT_EQ(reader.getInferenceConfigByName("x").at("order"), "a");
}

}  // namespace
