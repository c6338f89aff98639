#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/CaskWriter.h"

namespace MURMO::Audio::NoiseCancellation::TEST {

// The processing parameters of the shipped noise-cancellation container.
inline nlohmann::json shippedFpConfig() {
    return nlohmann::json::parse(R"({
        "dfPreprocessingParams": {
            "rescaledCoeffParams": {"trainVolume": 2000.0, "initialBufferSize": 0, "maxBufferSize": 200,
                                    "energyThreshold": 2.5e-5, "nCalculateSum": 100},
            "frameLength": 480, "ndDf": 150},
        "dfPostprocessingParams": {"numFreqs": 150, "dfOrder": 5},
        "dfGeneralParams": {"workingSampleRate": 32000, "workingFrameDuration": 30, "step": 480}})");
}

// The manifest of a noise-cancellation container with the graph payload "onnx"
// and the processing parameters "fpConfig".
inline nlohmann::json dfManifest() {
    return nlohmann::json::parse(R"({
        "frameProcessorConfig": {"name": "fpConfig", "isDeepFilterNet": true, "processorType": "nc",
                                 "files": [{"name": "fpConfig"}]},
        "inferConfigs": [{"name": "inferConfig", "deviceToRun": "CPU", "engType": "ONNX",
                          "files": [{"name": "onnx"}]}]})");
}

// A generated graph, e.g. "df_identity" (see make_df_test_models.py).
inline std::vector<uint8_t> readDfTestModel(const std::string& name) {
    const std::string path = std::string(MURMO_DF_TEST_MODEL_DIR) + "/" + name + ".onnx";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open test model " + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A container with the graph enciphered first and the parameters in plain text after it.
inline std::vector<uint8_t> makeDfContainer(const std::string& fpConfigText, const std::vector<uint8_t>& model,
                                            const nlohmann::json& manifest = dfManifest()) {
    return CaskWriter::packCask(manifest, {{"onnx", "model.onnx", model, true},
                                           {"fpConfig", "fpConfig.json",
                                            std::vector<uint8_t>(fpConfigText.begin(), fpConfigText.end()), false}});
}

inline std::vector<uint8_t> makeDfContainer(const nlohmann::json& fpConfig, const std::string& modelName,
                                            const nlohmann::json& manifest = dfManifest()) {
    return makeDfContainer(fpConfig.dump(), readDfTestModel(modelName), manifest);
}

}  // namespace MURMO::Audio::NoiseCancellation::TEST
