/*
 * Builds a ringtone container in memory for tests. fpConfig produces the frame processor settings
 * as JSON, readModel loads a generated ONNX graph from the test model folder, and container packs
 * both under a manifest with CaskWriter::packCask. The file names "fpConfig" and "ringtoneModel"
 * in the manifest must match the names given to packCask, and the inference config is named
 * "inferConfig".
 */
#pragma once

#include "tools/CaskWriter.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace MURMO::TEST::Ringtone {

// A ringtone classifier at 32000 Hz: 960-sample analysis frames, 480-sample
// hops, 150 bands over 4 frames.
inline nlohmann::json fpConfig() {
    nlohmann::json mu = nlohmann::json::array();
    nlohmann::json sd = nlohmann::json::array();
    // 600 entries cover 150 bands over 4 frames. mu falls by 0.01 per entry, from 10.0 down to
    // 4.01, while sd stays at 3.0.
    for (int i = 0; i < 600; ++i) {
        mu.push_back(10.0 - 0.01 * i);
        sd.push_back(3.0);
    }
    return {{"skipFrame", {{"threshold", 30000.0}, {"skip", false}}},
            {"energyThresholdCut", {{"cutRefEn", 0.0}, {"enable", false}}},
            {"rescaleRange",
             {{"filterRangeStart", 1},
              {"filterRangeEnd", 481},
              {"coefficientNumber", 481},
              {"en", 100.0},
              {"ampl", 1000.0},
              {"rescale", true}}},
            {"normalizationParams", {{"weight_MU", mu}, {"weight_SD", sd}}},
            {"workingSampleRate", 32000},
            {"workingFrameDuration", 30.0},
            {"step", 480},
            {"compressRate", 3},
            {"lpsEps", 0.001},
            {"frameCount", 4}};
}

// A generated constant graph (see make_ringtone_test_models.py), e.g. "ringtone_low".
inline std::vector<std::uint8_t> readModel(const std::string& name) {
    const std::string path = std::string(MURMO_RINGTONE_TEST_MODEL_DIR) + "/" + name + ".onnx";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // Thrown only when the file cannot be opened; a file that opens but is empty gives an
        // empty vector.
        throw std::runtime_error("cannot open test model " + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> container(const std::string& modelName) {
    const nlohmann::json manifest = {
        {"frameProcessorConfig", {{"name", "fpConfig"}, {"files", {{{"name", "fpConfig"}}}}}},
        {"inferConfigs",
         {{{"name", "inferConfig"},
           {"engType", "ONNX"},
           {"deviceToRun", "CPU"},
           {"files", {{{"name", "ringtoneModel"}}}}}}}};
    const std::string text = fpConfig().dump();
    // The first field of each entry is the name the manifest refers to. The config entry is the
    // JSON text dumped just above.
    return CaskWriter::packCask(manifest,
                                {{"fpConfig", "fpConfig.json", std::vector<std::uint8_t>(text.begin(), text.end()), false},
                                 {"ringtoneModel", "ringtone.onnx", readModel(modelName), true}});
}

}  // namespace MURMO::TEST::Ringtone
