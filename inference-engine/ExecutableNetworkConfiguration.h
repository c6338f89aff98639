#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace MURMO::INFER {

// Which engine builds a network; text forms as under the manifest key "engType".
enum class EngineType : int32_t {
    NATIVE = 0,     // native weight file, GRU network family
    OPEN_VINO = 1,  // not served
    ONNX = 2,       // graph runtime
    CORE_ML = 3,    // not served
};

// Text forms as under the manifest key "deviceToRun". The device only
// separates cache entries; every network runs on the processor.
enum class InferDevice : int32_t {
    CPU = 0,
    GPU_CPU = 1,
    ALL = 2,
};

// What a pipeline asks the inference engine to load. Always held through
// std::shared_ptr; a fresh record is all zero and empty.
struct ExecutableNetworkConfiguration {
    EngineType engType = EngineType::NATIVE;
    // Identifier of the model payload in its container; with device, the cache key.
    std::string fileUid;
    // The model payload as the container reader hands it out; shared, read-only.
    std::shared_ptr<const std::vector<uint8_t>> modelBytes;
    InferDevice device = InferDevice::CPU;
    // Graph-runtime thread count; the configuration loaders put 1 when the
    // manifest gives none.
    int32_t threadCount = 0;
};

// Exact, case-sensitive; throws ZvoInvalidParameterException
// "Unknown engine type: " + text for any other text.
EngineType engineTypeFromString(const std::string& text);

// Exact, case-sensitive; throws ZvoInvalidParameterException
// "Unknown infer device: " + text for any other text.
InferDevice inferDeviceFromString(const std::string& text);

}  // namespace MURMO::INFER
