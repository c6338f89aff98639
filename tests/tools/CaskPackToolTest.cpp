/*
 * Tests the command-line cask packing tool by running it through the shell on files in a
 * per-process temporary folder. SetUp writes a manifest that names two files, "fpConfig" and
 * "onnx", along with a small frame processor config and a 100-byte model of 'm' characters. One
 * test packs them and reads the result back through CaskBlobLoader and CaskConfigReader, comparing
 * both contents. The other checks that the tool fails when a named file is not given, or when an
 * option has no path. TearDown removes the folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cask_reader/CaskBlobLoader.h"
#include "cask_reader/CaskConfigReader.h"
#include "common/TextConversion.h"

namespace {

namespace fs = std::filesystem;

class CaskPackTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps concurrent test processes from sharing files.
        directory = fs::temp_directory_path() / ("murmo-pack-" + std::to_string(getpid()));
        fs::create_directories(directory);
        write("manifest.json", R"({
            "frameProcessorConfig": {"name": "fpConfig", "processorType": "nc", "files": [{"name": "fpConfig"}]},
            "inferConfigs": [{"name": "inferConfig", "deviceToRun": "CPU", "engType": "ONNX",
                              "files": [{"name": "onnx"}]}]})");
        write("fpConfig.json", R"({"frameSize": 480})");
        write("model.ort", std::string(100, 'm'));
    }
    void TearDown() override { fs::remove_all(directory); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(directory / name, std::ios::binary) << text;
    }

    int pack(const std::string& arguments) {
        // Stderr is discarded. Only whether the returned status is zero is checked.
        const std::string command = std::string(MURMO_CASK_PACK) + " " + arguments + " 2>/dev/null";
        return std::system(command.c_str());
    }

    std::string path(const std::string& name) const { return (directory / name).string(); }

    fs::path directory;
};

TEST_F(CaskPackTool, PacksAContainerTheReaderLoads) {
    ASSERT_EQ(pack(path("manifest.json") + " " + path("out.cask") + " --encrypted-file onnx " + path("model.ort") +
                   " --file fpConfig " + path("fpConfig.json")),
              0);
    MURMO::CaskReader::CaskBlobLoader loader(MURMO::COMMON::utf8ToWide(path("out.cask")), true);
    const MURMO::CaskReader::CaskConfigReader reader(loader.getConfig());
    // Looks up the "onnx" file of "inferConfig" and finds the original file name and a fileUid.
    const auto model = reader.getInferenceFileConfigByName("inferConfig", "onnx");
    EXPECT_EQ(model.at("fileName"), "model.ort");
    // The fileUid from the config locates the content in the container.
    const auto modelBytes = loader.getFileContent(model.at("fileUid").get<std::string>());
    EXPECT_EQ(std::string(modelBytes->begin(), modelBytes->end()), std::string(100, 'm'));
    const auto config = loader.getFileContent(reader.getFpFileConfigByName("fpConfig").at("fileUid"));
    EXPECT_EQ(std::string(config->begin(), config->end()), R"({"frameSize": 480})");
}

TEST_F(CaskPackTool, RefusesAManifestNamingAFileNotGiven) {
    EXPECT_NE(pack(path("manifest.json") + " " + path("out.cask") + " --file fpConfig " + path("fpConfig.json")), 0);
    // A refused pack leaves no output file behind.
    EXPECT_FALSE(fs::exists(directory / "out.cask"));
    // "--file onnx" with no path after it must fail too.
    EXPECT_NE(pack(path("manifest.json") + " " + path("out.cask") + " --file onnx"), 0);
}

}  // namespace
