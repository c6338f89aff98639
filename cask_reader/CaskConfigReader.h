#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace MURMO::CaskReader {

// Lookups in a container manifest. Every query returns a copy and throws
// ZvoInvalidParameterException, its text naming the query, when the manifest
// lacks what was asked for or has the wrong shape.
class CaskConfigReader {
public:
    explicit CaskConfigReader(const nlohmann::json& manifest) : config(manifest) {}
    virtual ~CaskConfigReader() = default;

    // manifest."frameProcessorConfig".
    nlohmann::json getFrameProcessorConfig() const;

    // The first file reference named name in manifest."frameProcessorConfig"."files".
    nlohmann::json getFpFileConfigByName(const std::string& name) const;

    // The first entry named name in manifest."inferConfigs".
    nlohmann::json getInferenceConfigByName(const std::string& name) const;

    // The first file reference named fileName among the "files" of the
    // "inferConfigs" entries named inferName, searched in order.
    nlohmann::json getInferenceFileConfigByName(const std::string& inferName, const std::string& fileName) const;

private:
    nlohmann::json config;
};

}  // namespace MURMO::CaskReader
