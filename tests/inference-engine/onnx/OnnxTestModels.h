/*
 * Loads generated ONNX test models from the build's model directory and wraps them in an ONNX
 * configuration for the CPU, which the tests pass to OnnxExecutableNetworkRuntime.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "inference-engine/ExecutableNetworkConfiguration.h"

namespace MURMO::INFER::TEST {

// The bytes of a generated test model, e.g. "add.ort" (see make_onnx_test_models.py).
inline std::shared_ptr<std::vector<uint8_t>> readTestModel(const std::string& fileName) {
    const std::string path = std::string(MURMO_ONNX_TEST_MODEL_DIR) + "/" + fileName;
    std::ifstream file(path, std::ios::binary);
    // A missing or unreadable file throws std::runtime_error naming the path, rather than yielding
    // empty bytes.
    if (!file) {
        throw std::runtime_error("cannot open test model " + path);
    }
    // Reads the whole binary file. istreambuf_iterator skips no bytes, unlike formatted
    // extraction.
    return std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(file),
                                                  std::istreambuf_iterator<char>());
}

// The thread count is passed through unchecked, and so are null model bytes. The runtime deals
// with both itself.
inline ExecutableNetworkConfiguration onnxConfiguration(std::shared_ptr<const std::vector<uint8_t>> modelBytes,
                                                        int32_t threadCount = 1) {
    ExecutableNetworkConfiguration config;
    config.engType = EngineType::ONNX;
    config.fileUid = "test-model";
    config.modelBytes = std::move(modelBytes);
    config.device = InferDevice::CPU;
    config.threadCount = threadCount;
    return config;
}

}  // namespace MURMO::INFER::TEST
