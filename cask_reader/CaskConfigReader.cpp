#include "cask_reader/CaskConfigReader.h"

#include "common/ZvoException.h"

namespace MURMO::CaskReader {

using COMMON::ZvoInvalidParameterException;

namespace {

bool hasName(const nlohmann::json& element, const nlohmann::json& name) {
    // at throws when element is not an object or lacks "name"; a non-string name simply compares
    // unequal.
    return element.at("name") == name;
}

// The first element of list whose "name" is the string name, or null. The
// list is iterated as the JSON library iterates: array elements, object
// member values, nothing for null, the value itself otherwise.
const nlohmann::json* findByName(const nlohmann::json& list, const std::string& name) {
    // Converting once lets each comparison be JSON against JSON.
    const nlohmann::json wanted = name;
    for (const auto& element : list) {
        if (hasName(element, wanted)) {
            return &element;
        }
    }
    return nullptr;
}

// Runs query; any failure becomes ZvoInvalidParameterException with prefix
// in front of its text.
template <typename Query>
nlohmann::json guarded(const std::string& prefix, Query query) {
    try {
        return query();
    } catch (const std::exception& error) {
        // The message is prefix followed by the caught exception's text, such as the JSON
        // library's key-not-found message.
        throw ZvoInvalidParameterException(prefix + error.what());
    }
}

nlohmann::json findOrThrow(const nlohmann::json& list, const std::string& name, const std::string& missingText) {
    if (const auto* found = findByName(list, name)) {
        return *found;
    }
    // The message ends with the name that was asked for.
    throw ZvoInvalidParameterException(missingText + name);
}

}  // namespace

nlohmann::json CaskConfigReader::getFrameProcessorConfig() const {
    // Returns a copy of the sub-object; a missing key surfaces through guarded.
    return guarded("CaskConfigReader::getFrameProcessorConfig: Failed:",
                   [&] { return config.at("frameProcessorConfig"); });
}

nlohmann::json CaskConfigReader::getFpFileConfigByName(const std::string& name) const {
    return guarded("CaskConfigReader::getFpFileConfigByName: Failed to get config by name: ", [&] {
        return findOrThrow(config.at("frameProcessorConfig").at("files"), name,
                           "CaskConfigReader::getFpFileConfigByName: No config with name: ");
    });
}

nlohmann::json CaskConfigReader::getInferenceConfigByName(const std::string& name) const {
    return guarded("CaskConfigReader::getInferenceConfigByName: Failed to get config by name: ", [&] {
        return findOrThrow(config.at("inferConfigs"), name,
                           "CaskConfigReader::getInferenceConfigByName: No config with name: ");
    });
}

nlohmann::json CaskConfigReader::getInferenceFileConfigByName(const std::string& inferName,
                                                              const std::string& fileName) const {
    return guarded("CaskConfigReader::getInferenceFileConfigByName: Failed to get config by name: ", [&] {
        const nlohmann::json wantedConfig = inferName;
        for (const auto& inferConfig : config.at("inferConfigs")) {
            // Entries with other names are skipped. A matching entry without the file does not end
            // the search: with two "inferConfig" entries and the file only in the second, the
            // second one's reference is returned.
            if (!hasName(inferConfig, wantedConfig)) {
                continue;
            }
            if (const auto* found = findByName(inferConfig.at("files"), fileName)) {
                return *found;
            }
        }
        // Reached when no entry has the name, or none of them lists fileName.
        throw ZvoInvalidParameterException("CaskConfigReader::getInferenceFileConfigByName: No config with name: " +
                                           fileName);
    });
}

}  // namespace MURMO::CaskReader
