/*
 * Loads the shipped noise-cancellation container from MURMO_NC_CONTAINER and checks both its
 * contents and the network inside it. The fixture reads the file once per test, opens it with
 * CaskBlobLoader and hands the loader's config to CaskConfigReader. The first test reads config
 * entries through the reader, the file map straight from the header, and the frame-processor
 * parameters from their payload. runtime builds an ONNX runtime from the container's inference
 * config, and the second test runs it hop by hop, feeding each state output back into the matching
 * input.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cask_reader/CaskBlobLoader.h"
#include "cask_reader/CaskConfigReader.h"
#include "inference-engine/ExecutableNetworkConfiguration.h"
#include "inference-engine/onnx/OnnxExecutableNetwork.h"
#include "inference-engine/onnx/OnnxExecutableNetworkRuntime.h"

namespace {

using MURMO::CaskReader::CaskBlobLoader;
using MURMO::CaskReader::CaskConfigReader;
using MURMO::INFER::ExecutableNetworkConfiguration;
using MURMO::INFER::OnnxExecutableNetwork;
using MURMO::INFER::OnnxExecutableNetworkRuntime;
using MURMO::INFER::TensorInfo;

// Element counts the network's first two inputs and outputs must have, as reported by
// getTensorElementCount.
constexpr int64_t kBins = 481;
constexpr int64_t kComplexFeatures = 300;
constexpr int64_t kCoefficients = 1500;

// A file that cannot be opened yields an empty vector, since both stream iterators then compare
// equal at once.
std::vector<uint8_t> containerBytes() {
    std::ifstream file(MURMO_NC_CONTAINER, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Little-endian: the byte at offset goes to the low 8 bits, so bytes 01 02 00 00 read as 0x0201 =
// 513. at() throws if the vector ends before offset + 4.
uint32_t readU32(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(bytes.at(offset + i)) << (8 * i);
    }
    return value;
}

// Reads the buffer as float and copies as many values as getTensorElementCount reports.
std::vector<float> values(const TensorInfo& tensor) {
    const auto* data = static_cast<const float*>(tensor.data);
    return {data, data + MURMO::INFER::getTensorElementCount(tensor)};
}

class NoiseCancellationContainer : public ::testing::Test {
protected:
    // Members are initialised in declaration order and each uses the one above it. Reordering them
    // would make the loader or the reader read a member not yet built.
    const std::vector<uint8_t> bytes = containerBytes();
    CaskBlobLoader loader{bytes.data(), bytes.size(), true};
    CaskConfigReader reader{loader.getConfig()};

    std::shared_ptr<OnnxExecutableNetworkRuntime> runtime() {
        // Both lookups go through the "inferConfig" entry: its engType string picks the engine,
        // and its "onnx" file config gives the fileUid whose payload the loader returns as the
        // model bytes.
        ExecutableNetworkConfiguration config;
        config.engType = MURMO::INFER::engineTypeFromString(
            reader.getInferenceConfigByName("inferConfig").at("engType").get<std::string>());
        config.fileUid = reader.getInferenceFileConfigByName("inferConfig", "onnx").at("fileUid");
        config.modelBytes = loader.getFileContent(config.fileUid);
        return std::make_shared<OnnxExecutableNetworkRuntime>(config);
    }
};

TEST_F(NoiseCancellationContainer, HoldsTheDeepFilterEntriesAndPayloadsInOrder) {
    const auto fp = reader.getFrameProcessorConfig();
    EXPECT_EQ(fp.at("name"), "fpConfig");
    EXPECT_EQ(fp.at("isDeepFilterNet"), true);
    EXPECT_EQ(fp.at("processorType"), "nc");
    EXPECT_EQ(reader.getFpFileConfigByName("fpConfig").at("fileName"), "fpConfig.json");
    const auto infer = reader.getInferenceConfigByName("inferConfig");
    EXPECT_EQ(infer.at("deviceToRun"), "CPU");
    EXPECT_EQ(infer.at("engType"), "ONNX");
    EXPECT_EQ(reader.getInferenceFileConfigByName("inferConfig", "onnx").at("encrypted"), true);

    // The file map is read straight from the header: it starts at the sum of the 32-bit fields at
    // offsets 40 and 44, and its length is the field at 48.
    const auto filesMap = nlohmann::json::parse(bytes.begin() + readU32(bytes, 40) + readU32(bytes, 44),
                                                bytes.begin() + readU32(bytes, 40) + readU32(bytes, 44) +
                                                    readU32(bytes, 48));
    ASSERT_EQ(filesMap.size(), 2u);
    EXPECT_EQ(filesMap[0].at("name"), "onnx");
    EXPECT_EQ(filesMap[0].at("encrypted"), true);
    EXPECT_EQ(filesMap[1].at("fileName"), "fpConfig.json");
    // value() with a default passes when the key is absent as well as when it is false.
    EXPECT_FALSE(filesMap[1].value("encrypted", false));

    // The frame-processor payload is plain JSON, parsed straight from the bytes the loader
    // returns.
    const auto fpBytes = loader.getFileContent(reader.getFpFileConfigByName("fpConfig").at("fileUid"));
    const auto params = nlohmann::json::parse(fpBytes->begin(), fpBytes->end());
    EXPECT_EQ(params.at("/dfPreprocessingParams/rescaledCoeffParams/trainVolume"_json_pointer), 2000.0);
    EXPECT_EQ(params.at("/dfPreprocessingParams/ndDf"_json_pointer), 150);
    EXPECT_EQ(params.at("/dfPostprocessingParams/dfOrder"_json_pointer), 5);
    EXPECT_EQ(params.at("/dfGeneralParams/workingSampleRate"_json_pointer), 32000);
    EXPECT_EQ(params.at("/dfGeneralParams/step"_json_pointer), 480);
}

// The network's contract with the pipeline: fixed float inputs 481 and 300,
// outputs 481 and 1500, every further input paired with the output at its
// position; gains stay within [0, 1] while the states are carried over.
TEST_F(NoiseCancellationContainer, NetworkRunsHopsWithCarriedStates) {
    OnnxExecutableNetwork network(runtime());
    const auto& inputs = network.inputs();
    ASSERT_GE(inputs.size(), 3u);
    ASSERT_EQ(network.outputs().size(), inputs.size());
    EXPECT_EQ(MURMO::INFER::getTensorElementCount(inputs[0]), kBins);
    EXPECT_EQ(MURMO::INFER::getTensorElementCount(inputs[1]), kComplexFeatures);
    // All inputs, states included, start at zero. inputs[1] is never written again, so it stays
    // zero on every hop.
    for (const auto& input : inputs) {
        std::memset(input.data, 0, MURMO::INFER::getTensorElementCount(input) * sizeof(float));
    }
    for (int hop = 0; hop < 20; ++hop) {
        auto* logPower = static_cast<float*>(inputs[0].data);
        for (int64_t k = 0; k < kBins; ++k) {
            // The values lie between 120 and 180 and shift by one bin each hop, so every run sees
            // different input.
            logPower[k] = 150.0f + 30.0f * std::sin(0.1f * static_cast<float>(k + hop));
        }
        network.infer();
        const auto& outputs = network.outputs();
        const auto mask = values(outputs[0]);
        ASSERT_EQ(static_cast<int64_t>(mask.size()), kBins);
        EXPECT_TRUE(std::all_of(mask.begin(), mask.end(), [](float g) { return g >= 0.0f && g <= 1.0f; }));
        const auto coefficients = values(outputs[1]);
        ASSERT_EQ(static_cast<int64_t>(coefficients.size()), kCoefficients);
        EXPECT_TRUE(std::all_of(coefficients.begin(), coefficients.end(), [](float c) { return std::isfinite(c); }));
        // Outputs from index 2 on are copied into the input at the same index, so the next infer
        // starts from this hop's states. A size mismatch stops the test before anything is written
        // past the input.
        for (size_t i = 2; i < inputs.size(); ++i) {
            const auto state = values(outputs[i]);
            ASSERT_EQ(static_cast<int64_t>(state.size()), MURMO::INFER::getTensorElementCount(inputs[i]));
            std::copy(state.begin(), state.end(), static_cast<float*>(inputs[i].data));
        }
    }
}

}  // namespace
