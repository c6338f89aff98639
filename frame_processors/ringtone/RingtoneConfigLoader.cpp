/*
 * Turns a ringtone model container, from a path or from memory, into a FrameClassifierConfig with
 * its network settings. Both constructors open the container, build a config reader over it and
 * create the network configuration object that readInferConfig later fills. load reads the
 * frame-processor JSON first and the inference entries second. Any std::exception from either
 * step, including JSON parse and missing-key errors, is rethrown as ZvoFileReadFailureException
 * carrying the original message, and fields set before the failure stay set.
 */
#include "frame_processors/ringtone/RingtoneConfigLoader.h"

#include "common/ZvoException.h"

#include <nlohmann/json.hpp>

namespace MURMO::Audio {

namespace {

// A missing key throws from at; a value of any other JSON type, such as 1 or "true", is refused
// with a message naming the key.
bool booleanAt(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = object.at(key);
    if (!value.is_boolean()) {
        throw std::invalid_argument(std::string("\"") + key + "\" must be a boolean");
    }
    return value.get<bool>();
}

// The value must be an array of numbers; anything else throws from the JSON library's conversion.
std::vector<float> numbersAt(const nlohmann::json& object, const char* key) {
    return object.at(key).get<std::vector<float>>();
}

}  // namespace

RingtoneConfigLoader::RingtoneConfigLoader(const std::wstring& modelPath)
    : blobLoader(std::make_shared<CaskReader::CaskBlobLoader>(modelPath, true)),
      configReader(std::make_shared<CaskReader::CaskConfigReader>(blobLoader->getConfig())) {
    config.inferenceConfig = std::make_shared<INFER::ExecutableNetworkConfiguration>();
}

RingtoneConfigLoader::RingtoneConfigLoader(const std::uint8_t* blob, std::size_t size)
    : blobLoader(std::make_shared<CaskReader::CaskBlobLoader>(blob, size, true)),
      configReader(std::make_shared<CaskReader::CaskConfigReader>(blobLoader->getConfig())) {
    config.inferenceConfig = std::make_shared<INFER::ExecutableNetworkConfiguration>();
}

void RingtoneConfigLoader::load() {
    readFpConfig();
    readInferConfig();
}

void RingtoneConfigLoader::readFpConfig() {
    try {
        const std::string fileUid = configReader->getFpFileConfigByName("fpConfig").at("fileUid").get<std::string>();
        const CaskReader::FileContent content = blobLoader->getFileContent(fileUid);
        // The file's bytes are parsed as one JSON document; malformed text throws a parse error,
        // which is wrapped below.
        const nlohmann::json json = nlohmann::json::parse(content->begin(), content->end());

        const nlohmann::json& skipFrame = json.at("skipFrame");
        config.skipFrameThreshold = skipFrame.at("threshold").get<float>();
        config.skipFrame = booleanAt(skipFrame, "skip");
        const nlohmann::json& cut = json.at("energyThresholdCut");
        config.cutRefEn = cut.at("cutRefEn").get<float>();
        config.energyThresholdCutEnable = booleanAt(cut, "enable");
        const nlohmann::json& range = json.at("rescaleRange");
        config.filterRangeStart = range.at("filterRangeStart").get<std::uint64_t>();
        config.filterRangeEnd = range.at("filterRangeEnd").get<std::uint64_t>();
        config.coefficientNumber = range.at("coefficientNumber").get<std::int32_t>();
        config.en = range.at("en").get<float>();
        config.ampl = range.at("ampl").get<float>();
        config.rescale = booleanAt(range, "rescale");
        const nlohmann::json& normalization = json.at("normalizationParams");
        config.weightMu = numbersAt(normalization, "weight_MU");
        config.weightSd = numbersAt(normalization, "weight_SD");
        config.workingSampleRate = json.at("workingSampleRate").get<std::int32_t>();
        config.workingFrameDuration = json.at("workingFrameDuration").get<std::int32_t>();
        config.step = json.at("step").get<std::int32_t>();
        config.compressRate = json.at("compressRate").get<std::int32_t>();
        config.lpsEps = json.at("lpsEps").get<float>();
        config.frameCount = json.at("frameCount").get<std::int32_t>();
        // The only optional key: when it is absent the value is 0, and when it is present it must
        // convert to the default's integer type.
        config.windowFuncName = json.value("windowFuncName", 0);
    } catch (const std::exception& e) {
        throw COMMON::ZvoFileReadFailureException(
            std::string("RingtoneConfigLoader::readFpConfig(): Error reading frame processor config: ") + e.what());
    }
}

void RingtoneConfigLoader::readInferConfig() {
    try {
        const nlohmann::json inferConfig = configReader->getInferenceConfigByName("inferConfig");
        INFER::ExecutableNetworkConfiguration& network = *config.inferenceConfig;
        network.engType = INFER::engineTypeFromString(inferConfig.at("engType").get<std::string>());
        network.device = INFER::inferDeviceFromString(inferConfig.at("deviceToRun").get<std::string>());
        const nlohmann::json file = configReader->getInferenceFileConfigByName("inferConfig", "ringtoneModel");
        network.fileUid = file.at("fileUid").get<std::string>();
        // The model bytes come from the same container, found by the uid just read.
        network.modelBytes = blobLoader->getFileContent(network.fileUid);
        // The thread count is fixed at 1 rather than read from the container.
        network.threadCount = 1;
    } catch (const std::exception& e) {
        throw COMMON::ZvoFileReadFailureException(
            std::string("RingtoneConfigLoader::readInferConfig(): Error reading inference config: ") + e.what());
    }
}

}  // namespace MURMO::Audio
