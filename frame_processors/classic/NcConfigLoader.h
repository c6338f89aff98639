#pragma once

#include "cask_reader/CaskBlobLoader.h"
#include "cask_reader/CaskConfigReader.h"
#include "frame_processors/classic/NcFpConfig.h"
#include "inference-engine/ExecutableNetworkConfiguration.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace MURMO::Audio::NoiseCancellation {

// Reads the classic pipeline's frame-processor configuration and the
// configurations of its networks (cleaning, and the voice-activity or speech
// detector's) from a model container.
class NcConfigLoader {
public:
    // Open the container with its payloads; throw what CaskBlobLoader throws.
    NcConfigLoader(const std::uint8_t* blob, std::size_t size);
    explicit NcConfigLoader(const std::wstring& path);

    // readFpConfig, then readInferConfig.
    void load();

    // Throws ZvoInvalidParameterException "NcConfigLoader::readFpConfig: Error
    // reading frame processor config: " + cause, for a missing entry or key, a
    // value of the wrong type, or both detectors enabled.
    void readFpConfig();

    // Throws ZvoFileReadFailureException "NcConfigLoader::readInferConfig:
    // Error reading inference config: " + cause.
    void readInferConfig();

    const NcFpConfig& getFpConfig() const { return fpConfig; }
    std::shared_ptr<INFER::ExecutableNetworkConfiguration> getNcInferConfig() const { return ncInferConfig; }
    // Empty unless that detector is enabled.
    std::shared_ptr<INFER::ExecutableNetworkConfiguration> getVadInferConfig() const { return vadInferConfig; }
    std::shared_ptr<INFER::ExecutableNetworkConfiguration> getCsdInferConfig() const { return csdInferConfig; }

private:
    void fillInferConfig(INFER::ExecutableNetworkConfiguration& config, const std::string& configName,
                         const std::string& fileName);

    std::shared_ptr<CaskReader::CaskBlobLoader> blobLoader;
    std::shared_ptr<CaskReader::CaskConfigReader> configReader;
    NcFpConfig fpConfig;
    std::shared_ptr<INFER::ExecutableNetworkConfiguration> ncInferConfig;
    std::shared_ptr<INFER::ExecutableNetworkConfiguration> vadInferConfig;
    std::shared_ptr<INFER::ExecutableNetworkConfiguration> csdInferConfig;
};

}  // namespace MURMO::Audio::NoiseCancellation
