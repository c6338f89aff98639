/*
 * Loads a DeepFilterNet pipeline's settings from a model container. Each constructor opens the
 * container, from a path or from bytes, together with its config reader. load then reads the
 * processing parameters from the JSON file named "fpConfig", followed by the engine, device and
 * model bytes of "inferConfig". getParams copies out the values read so far along with the shared
 * network configuration, so it gives read values only after load. Each reading step turns any
 * std::exception into a ZvoFileReadFailureException that carries its own prefix.
 */
#include "frame_processors/deepfilternet/DfConfigLoader.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "cask_reader/CaskBlobLoader.h"
#include "common/ZvoException.h"

namespace MURMO::Audio::NoiseCancellation {

namespace {

using nlohmann::json;

// An unsigned integer from any JSON number, a fraction truncated toward zero.
// Negative values and values beyond 64 bits are refused rather than wrapped.
std::uint64_t readInteger(const json& value) {
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The negated comparison also refuses NaN, and 2^64 is the first double out of range, so
        // every accepted value converts without overflow; e.g. 3.9 gives 3 and -0.5 is refused.
        if (!(number >= 0.0 && number < 18446744073709551616.0)) {
            throw std::out_of_range("value out of the unsigned integer range: " + value.dump());
        }
        return static_cast<std::uint64_t>(number);
    }
    // A parsed non-negative integer is stored as unsigned, so this branch refuses the negative
    // ones rather than letting get wrap them.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        throw std::out_of_range("value out of the unsigned integer range: " + value.dump());
    }
    return value.get<std::uint64_t>();
}

// A float from any JSON number or from a boolean (true 1.0, false 0.0).
float readFloat(const json& value) {
    return value.get<float>();
}

}  // namespace

DfConfigLoader::DfConfigLoader(const std::wstring& containerPath)
    : blobLoader(std::make_shared<CaskReader::CaskBlobLoader>(containerPath, true)),
      configReader(std::make_shared<CaskReader::CaskConfigReader>(blobLoader->getConfig())),
      networkConfig(std::make_shared<INFER::ExecutableNetworkConfiguration>()) {}

DfConfigLoader::DfConfigLoader(const std::uint8_t* blob, std::size_t size)
    : blobLoader(std::make_shared<CaskReader::CaskBlobLoader>(blob, size, true)),
      configReader(std::make_shared<CaskReader::CaskConfigReader>(blobLoader->getConfig())),
      networkConfig(std::make_shared<INFER::ExecutableNetworkConfiguration>()) {}

void DfConfigLoader::load() {
    // Processing parameters come first, so a broken fpConfig is reported before any model bytes
    // are fetched.
    readFpConfig();
    readInferConfig();
}

DfParams DfConfigLoader::getParams() const {
    // networkConfig is a shared pointer: the caller and this loader hold the same configuration
    // object.
    return {preprocessorParams, postprocessorParams, workingSampleRate, workingFrameDuration, step, networkConfig};
}

void DfConfigLoader::readFpConfig() {
    try {
        // The container names the file; the fileUid found under that name is the key the blob
        // loader fetches the payload by.
        const auto fileUid = configReader->getFpFileConfigByName("fpConfig").at("fileUid").get<std::string>();
        const auto bytes = blobLoader->getFileContent(fileUid);
        // Parse errors, missing keys through at and wrong value types all throw std::exception
        // subclasses, which the handler below wraps.
        const json document = json::parse(bytes->begin(), bytes->end());
        if (!document.is_object()) {
            throw std::invalid_argument("the document is not a JSON object");
        }
        const json& preprocessing = document.at("dfPreprocessingParams");
        const json& rescaled = preprocessing.at("rescaledCoeffParams");
        preprocessorParams.trainVolume = readFloat(rescaled.at("trainVolume"));
        preprocessorParams.initialBufferSize = readInteger(rescaled.at("initialBufferSize"));
        preprocessorParams.maxBufferSize = readInteger(rescaled.at("maxBufferSize"));
        preprocessorParams.energyThreshold = readFloat(rescaled.at("energyThreshold"));
        preprocessorParams.nCalculateSum = readInteger(rescaled.at("nCalculateSum"));
        preprocessorParams.frameLength = readInteger(preprocessing.at("frameLength"));
        preprocessorParams.ndDf = readInteger(preprocessing.at("ndDf"));
        const json& postprocessing = document.at("dfPostprocessingParams");
        postprocessorParams.numFreqs = readInteger(postprocessing.at("numFreqs"));
        postprocessorParams.dfOrder = readInteger(postprocessing.at("dfOrder"));
        const json& general = document.at("dfGeneralParams");
        workingSampleRate = readInteger(general.at("workingSampleRate"));
        workingFrameDuration = readInteger(general.at("workingFrameDuration"));
        step = readInteger(general.at("step"));
        // The postprocessing section is not read for a frame length; both stages take the
        // preprocessing one.
        postprocessorParams.frameLength = preprocessorParams.frameLength;
    } catch (const std::exception& error) {
        // Only the message survives the wrapping; the underlying exception type is replaced.
        throw COMMON::ZvoFileReadFailureException(std::string("Error reading frame processor config: ") + error.what());
    }
}

void DfConfigLoader::readInferConfig() {
    try {
        const json inferConfig = configReader->getInferenceConfigByName("inferConfig");
        networkConfig->engType = INFER::engineTypeFromString(inferConfig.at("engType").get<std::string>());
        networkConfig->device = INFER::inferDeviceFromString(inferConfig.at("deviceToRun").get<std::string>());
        networkConfig->fileUid =
            configReader->getInferenceFileConfigByName("inferConfig", "onnx").at("fileUid").get<std::string>();
        // The model bytes are kept in the configuration so the engine can load the network from
        // memory, next to the file id they came from.
        networkConfig->modelBytes = blobLoader->getFileContent(networkConfig->fileUid);
    } catch (const std::exception& error) {
        throw COMMON::ZvoFileReadFailureException(std::string("Error reading inference config: ") + error.what());
    }
}

}  // namespace MURMO::Audio::NoiseCancellation
