/*
 * Builds in-memory fixtures for a classic container. classicFpJson gives the frame-processor
 * settings with ramp normalisation weights and the CSD section turned on, and classicManifest
 * names one frame-processor file and two inference configurations. packClassic hands all of it to
 * CaskWriter::packCask as three entries whose first field must match the file names the manifest
 * gives, fpConfig, nativeModelNc and nativeModelCsd. Tests can swap the manifest, the JSON text or
 * either model's bytes to build variants.
 */
#pragma once

#include "tools/CaskWriter.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace MURMO::TEST::Classic {

// Returns n evenly stepped values; for example, ramps(3, 1, -0.5) gives [1, 0.5, 0].
inline nlohmann::json ramps(std::size_t n, double start, double delta) {
    nlohmann::json values = nlohmann::json::array();
    for (std::size_t i = 0; i < n; ++i) values.push_back(start + delta * static_cast<double>(i));
    return values;
}

// A frame-processor file laid out as the shipped voice-isolation one, with
// made-up normalisation weights and the speech detector enabled.
inline nlohmann::json classicFpJson() {
    // A range of 1 to 481 gives 480 bins. The main section's 150 weights match its compressRate 3,
    // and the CSD section's 90 weights match its compressRate 4.
    const nlohmann::json rescaleRange = {{"filterRangeStart", 1}, {"filterRangeEnd", 481},
                                         {"coefficientNumber", 481}, {"en", 100.0},
                                         {"ampl", 2000.0},           {"rescale", true}};
    const nlohmann::json energyThresholdCut = {{"cutRefEn", 0.0}, {"enable", false}};
    return {
        {"volumeUp", {{"perc", 0.0}, {"apply", false}}},
        {"skipFrame", {{"threshold", 0.0}, {"skip", false}}},
        {"energyThresholdCut", energyThresholdCut},
        {"rescaleRange", rescaleRange},
        {"normalizationParams", {{"weight_MU", ramps(150, 15.3258, -0.047)}, {"weight_SD", ramps(150, 4.4558, -0.012)}}},
        {"backgroundSpeakerFix",
         {{"cutStartDB", 10.0},
          {"cutEndDB", 5.0},
          {"runFrameCount", 40},
          {"runMinLen", 2},
          {"utteranceLen", 2},
          {"varWindMode", true}}},
        {"clipFix", {{"apply", false}, {"point", 0.0}}},
        {"trv", {{"freezeLowEnThr", 700.0}, {"freezeHighEnThr", 710.0}, {"halfLifeInSec", -1.0}}},
        {"csdEnabled", true},
        {"csdConfig",
         {{"energyThresholdCut", energyThresholdCut},
          {"rescaleRange", rescaleRange},
          {"normalizationParams", {{"weight_MU", ramps(90, 14.5248, -0.05)}, {"weight_SD", ramps(90, 5.0819, -0.02)}}},
          {"workingSampleRate", 32000},
          {"workingFrameDuration", 30},
          {"step", 480},
          {"compressRate", 4.0},
          {"lpsEps", 1000},
          {"frameCount", 1},
          {"rmPower", 3},
          {"smoothCoef", 1.0}}},
        {"workingSampleRate", 32000},
        {"workingFrameDuration", 30.0},
        {"step", 480},
        {"compressRate", 3},
        {"lpsEps", 1000},
        {"frameCount", 4},
        {"smoothRmModify", false},
        {"highFreqSmooth", false},
        {"smoothCoef", 1.0},
        {"enableRmThreshold", false},
        {"rmThreshold", 0.5},
    };
}

// Each configuration lists one file by name, and that name must be one of the entry names that
// packClassic packs.
inline nlohmann::json inferConfig(const std::string& name, const std::string& fileName) {
    return {{"name", name},
            {"deviceToRun", "CPU"},
            {"engType", "NATIVE"},
            {"files", nlohmann::json::array({{{"name", fileName}}})}};
}

// The manifest of a classic container naming the cleaning and CSD networks.
inline nlohmann::json classicManifest() {
    // The frame-processor file and both inference configurations refer to entries by the names
    // that packClassic gives them.
    return {{"frameProcessorConfig", {{"files", nlohmann::json::array({{{"name", "fpConfig"}}})}}},
            {"inferConfigs", nlohmann::json::array({inferConfig("inferConfigNc", "nativeModelNc"),
                                                    inferConfig("inferConfigCsd", "nativeModelCsd")})}};
}

// Each character becomes one byte, with no terminator added.
inline std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

inline std::vector<std::uint8_t> packClassic(const nlohmann::json& manifest, const std::string& fpText,
                                             const std::vector<std::uint8_t>& ncModel,
                                             const std::vector<std::uint8_t>& csdModel) {
    // Each entry is an id from the manifest, a file name, the bytes and a flag. The text is packed
    // as the frame-processor entry and the two models under their own ids.
    return CaskWriter::packCask(manifest, {{"fpConfig", "fp.json", bytesOf(fpText), true},
                                           {"nativeModelNc", "trv.thw", ncModel, true},
                                           {"nativeModelCsd", "csd.thw", csdModel, false}});
}

}  // namespace MURMO::TEST::Classic
