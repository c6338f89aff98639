/*
 * Reads the classic pipeline's configuration out of a model container. readFpConfig parses the
 * JSON file named by the "fpConfig" entry into an NcFpConfig key by key, and readInferConfig fills
 * the cleaning network's inference configuration and, when enabled, the voice-activity or speech
 * detector's. Each stage wraps any failure in its own exception type with the cause appended.
 * readInferConfig reads the detector flags readFpConfig set, so load runs them in that order.
 */
#include "frame_processors/classic/NcConfigLoader.h"

#include "common/ZvoException.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace MURMO::Audio::NoiseCancellation {

namespace {

using nlohmann::json;

// Typed access as the JSON library does it: booleans only from booleans,
// numbers from any number or boolean, integers truncated.
template <typename T>
void read(const json& object, const char* key, T& field) {
    // A missing key throws from at and a value of the wrong type from get; readFpConfig catches
    // both and wraps them.
    field = object.at(key).get<T>();
}

void readEnergyThresholdCut(const json& config, NcEnergyThresholdCut& cut) {
    const json& group = config.at("energyThresholdCut");
    read(group, "cutRefEn", cut.cutRefEn);
    read(group, "enable", cut.enable);
}

void readRescaleRange(const json& config, NcRescaleRange& range) {
    const json& group = config.at("rescaleRange");
    read(group, "filterRangeStart", range.filterRangeStart);
    read(group, "filterRangeEnd", range.filterRangeEnd);
    read(group, "coefficientNumber", range.coefficientNumber);
    read(group, "en", range.en);
    read(group, "ampl", range.ampl);
    read(group, "rescale", range.rescale);
}

void readNormalizationParams(const json& config, NcNormalizationParams& params) {
    const json& group = config.at("normalizationParams");
    // The JSON keys differ from the field names here.
    read(group, "weight_MU", params.weightMu);
    read(group, "weight_SD", params.weightSd);
}

// Reads from whatever object it is given, so the same code fills the top-level settings and each
// detector's own object.
void readAnalysisConfig(const json& config, NcAnalysisConfig& analysis) {
    readEnergyThresholdCut(config, analysis.energyThresholdCut);
    readRescaleRange(config, analysis.rescaleRange);
    readNormalizationParams(config, analysis.normalizationParams);
    read(config, "workingSampleRate", analysis.workingSampleRate);
    read(config, "workingFrameDuration", analysis.workingFrameDuration);
    read(config, "step", analysis.step);
    read(config, "compressRate", analysis.compressRate);
    read(config, "lpsEps", analysis.lpsEps);
    read(config, "frameCount", analysis.frameCount);
}

void readDetectorConfig(const json& config, NcDetectorConfig& detector, bool withRmPower) {
    readAnalysisConfig(config, detector);
    // rmPower is optional and keeps its default of 2.0 when absent; only the speech detector asks
    // for it.
    if (withRmPower && config.contains("rmPower")) read(config, "rmPower", detector.rmPower);
}

// Every group below is required; csdEnabled and vadEnabled are optional and default to false, and
// a detector's config object is required only when that detector is enabled.
void readFrameProcessorJson(const json& config, NcFpConfig& fp) {
    const json& volumeUp = config.at("volumeUp");
    read(volumeUp, "perc", fp.volumeUp.perc);
    read(volumeUp, "apply", fp.volumeUp.apply);
    const json& skipFrame = config.at("skipFrame");
    read(skipFrame, "threshold", fp.skipFrame.threshold);
    read(skipFrame, "skip", fp.skipFrame.skip);
    const json& speaker = config.at("backgroundSpeakerFix");
    read(speaker, "cutStartDB", fp.backgroundSpeakerFix.cutStartDB);
    read(speaker, "cutEndDB", fp.backgroundSpeakerFix.cutEndDB);
    read(speaker, "runFrameCount", fp.backgroundSpeakerFix.runFrameCount);
    read(speaker, "runMinLen", fp.backgroundSpeakerFix.runMinLen);
    read(speaker, "utteranceLen", fp.backgroundSpeakerFix.utteranceLen);
    read(speaker, "varWindMode", fp.backgroundSpeakerFix.varWindMode);
    const json& clipFix = config.at("clipFix");
    read(clipFix, "apply", fp.clipFix.apply);
    read(clipFix, "point", fp.clipFix.point);
    // The "trv" group fills the freeze settings.
    const json& freeze = config.at("trv");
    read(freeze, "freezeLowEnThr", fp.freeze.freezeLowEnThr);
    read(freeze, "freezeHighEnThr", fp.freeze.freezeHighEnThr);
    read(freeze, "halfLifeInSec", fp.freeze.halfLifeInSec);
    if (config.contains("csdEnabled")) read(config, "csdEnabled", fp.csdEnabled);
    if (fp.csdEnabled) readDetectorConfig(config.at("csdConfig"), fp.csd, true);
    if (config.contains("vadEnabled")) read(config, "vadEnabled", fp.vadEnabled);
    if (fp.vadEnabled) readDetectorConfig(config.at("vadConfig"), fp.vad, false);
    // Checked after both detector objects are read, so a missing object is reported before the
    // conflict; readFpConfig wraps this std::invalid_argument like any other failure.
    if (fp.csdEnabled && fp.vadEnabled) {
        throw std::invalid_argument("csdEnabled and vadEnabled cannot both be set: the pipeline runs one detector");
    }
    // The cleaning pipeline's own analysis settings sit at the top level of the same JSON.
    readAnalysisConfig(config, fp);
    read(config, "smoothRmModify", fp.smoothRmModify);
    read(config, "highFreqSmooth", fp.highFreqSmooth);
    read(config, "smoothCoef", fp.smoothCoef);
    read(config, "enableRmThreshold", fp.enableRmThreshold);
    read(config, "rmThreshold", fp.rmThreshold);
}

}  // namespace

// blobLoader is declared, and so built, before configReader, which reads its config; swapping the
// declarations would read an empty pointer.
NcConfigLoader::NcConfigLoader(const std::uint8_t* blob, std::size_t size)
    : blobLoader(std::make_shared<CaskReader::CaskBlobLoader>(blob, size, true)),
      configReader(std::make_shared<CaskReader::CaskConfigReader>(blobLoader->getConfig())),
      ncInferConfig(std::make_shared<INFER::ExecutableNetworkConfiguration>()) {}

NcConfigLoader::NcConfigLoader(const std::wstring& path)
    : blobLoader(std::make_shared<CaskReader::CaskBlobLoader>(path, true)),
      configReader(std::make_shared<CaskReader::CaskConfigReader>(blobLoader->getConfig())),
      ncInferConfig(std::make_shared<INFER::ExecutableNetworkConfiguration>()) {}

void NcConfigLoader::load() {
    readFpConfig();
    readInferConfig();
}

void NcConfigLoader::readFpConfig() {
    try {
        const std::string fileUid = configReader->getFpFileConfigByName("fpConfig").at("fileUid").get<std::string>();
        const CaskReader::FileContent content = blobLoader->getFileContent(fileUid);
        // Exceptions on (a malformed file throws a parse error), comments not accepted.
        const json config = json::parse(content->begin(), content->end(), nullptr, true, false);
        // Parsed into a local and moved in only on success, so a failed read leaves the earlier
        // fpConfig as it was.
        NcFpConfig loaded;
        readFrameProcessorJson(config, loaded);
        fpConfig = std::move(loaded);
    } catch (const std::exception& e) {
        throw COMMON::ZvoInvalidParameterException(
            std::string("NcConfigLoader::readFpConfig: Error reading frame processor config: ") + e.what());
    }
}

// Looks up the named inference entry and the named file in it, then copies engine type, device,
// file id and the model bytes into config; threadCount defaults to 1 when absent.
void NcConfigLoader::fillInferConfig(INFER::ExecutableNetworkConfiguration& config, const std::string& configName,
                                     const std::string& fileName) {
    const json entry = configReader->getInferenceConfigByName(configName);
    const std::string fileUid =
        configReader->getInferenceFileConfigByName(configName, fileName).at("fileUid").get<std::string>();
    config.engType = INFER::engineTypeFromString(entry.at("engType").get<std::string>());
    config.device = INFER::inferDeviceFromString(entry.at("deviceToRun").get<std::string>());
    config.fileUid = fileUid;
    config.modelBytes = blobLoader->getFileContent(fileUid);
    config.threadCount = entry.contains("threadCount") ? entry.at("threadCount").get<std::int32_t>() : 1;
}

void NcConfigLoader::readInferConfig() {
    try {
        // Writes straight into the shared cleaning configuration, so fields set before a failure
        // stay set; the detector configurations are built in locals and stored only when complete.
        fillInferConfig(*ncInferConfig, "inferConfigNc", "nativeModelNc");
        // Voice activity is checked first; readFpConfig refuses both flags together, so at most
        // one detector configuration is filled and the other stays empty.
        if (fpConfig.vadEnabled) {
            auto config = std::make_shared<INFER::ExecutableNetworkConfiguration>();
            fillInferConfig(*config, "inferConfigVad", "nativeModelVad");
            vadInferConfig = std::move(config);
        } else if (fpConfig.csdEnabled) {
            auto config = std::make_shared<INFER::ExecutableNetworkConfiguration>();
            fillInferConfig(*config, "inferConfigCsd", "nativeModelCsd");
            csdInferConfig = std::move(config);
        }
    } catch (const std::exception& e) {
        throw COMMON::ZvoFileReadFailureException(
            std::string("NcConfigLoader::readInferConfig: Error reading inference config: ") + e.what());
    }
}

}  // namespace MURMO::Audio::NoiseCancellation
