/*
 * Maps the manifest text forms of engine types and infer devices to their enums by scanning small
 * constant tables, throwing an invalid-parameter exception for unknown text.
 */
#include "inference-engine/ExecutableNetworkConfiguration.h"

#include <array>
#include <utility>

#include "common/ZvoException.h"

namespace MURMO::INFER {

EngineType engineTypeFromString(const std::string& text) {
    // The names are distinct, so the table order does not affect the result.
    static constexpr std::array<std::pair<const char*, EngineType>, 4> engineTypes{{
        {"NATIVE", EngineType::NATIVE},
        {"OPEN_VINO", EngineType::OPEN_VINO},
        {"ONNX", EngineType::ONNX},
        {"CORE_ML", EngineType::CORE_ML},
    }};
    for (const auto& [name, type] : engineTypes) {
        // std::string compares with the C string by exact content, so "cpu" or "ONNX " does not
        // match.
        if (text == name) {
            return type;
        }
    }
    throw COMMON::ZvoInvalidParameterException("Unknown engine type: " + text);
}

InferDevice inferDeviceFromString(const std::string& text) {
    static constexpr std::array<std::pair<const char*, InferDevice>, 3> devices{{
        {"CPU", InferDevice::CPU},
        {"GPU_CPU", InferDevice::GPU_CPU},
        {"ALL", InferDevice::ALL},
    }};
    for (const auto& [name, device] : devices) {
        if (text == name) {
            return device;
        }
    }
    throw COMMON::ZvoInvalidParameterException("Unknown infer device: " + text);
}

}  // namespace MURMO::INFER
