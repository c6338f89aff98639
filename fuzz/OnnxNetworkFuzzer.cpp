// Builds a graph-runtime network from arbitrary model bytes (ONNX or the
// runtime's ORT format): the shared session, then one network with its input
// and output tensors. Only the documented refusals may leave the construction.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "common/ZvoException.h"
#include "inference-engine/onnx/OnnxEnvironment.h"
#include "inference-engine/onnx/OnnxExecutableNetwork.h"
#include "inference-engine/onnx/OnnxExecutableNetworkRuntime.h"

// The runtime's warnings about damaged models would flood the fuzzer's output.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MURMO::INFER::getOnnxEnvironment()->UpdateEnvWithCustomLogLevel(ORT_LOGGING_LEVEL_FATAL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace MURMO::INFER;
    ExecutableNetworkConfiguration config;
    config.engType = EngineType::ONNX;
    config.fileUid = "fuzz";
    config.modelBytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    config.threadCount = 1;
    try {
        OnnxExecutableNetwork network(std::make_shared<OnnxExecutableNetworkRuntime>(config));
    } catch (const Ort::Exception&) {
    } catch (const MURMO::COMMON::ZvoModelLoadingException&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
