#pragma once

#include "cask_reader/CaskBlobLoader.h"
#include "cask_reader/CaskConfigReader.h"
#include "frame_processors/FrameClassifierConfig.h"

#include <cstdint>
#include <memory>
#include <string>

namespace MURMO::Audio {

// Reads a ringtone model container: its "fpConfig" file becomes a
// FrameClassifierConfig and its "inferConfig" the network to run.
class RingtoneConfigLoader {
public:
    // Open the container with its files loaded; throw what CaskBlobLoader throws.
    explicit RingtoneConfigLoader(const std::wstring& modelPath);
    RingtoneConfigLoader(const std::uint8_t* blob, std::size_t size);

    // Throws ZvoFileReadFailureException
    // "RingtoneConfigLoader::readFpConfig(): Error reading frame processor config: ..." or
    // "RingtoneConfigLoader::readInferConfig(): Error reading inference config: ...".
    void load();

    FrameClassifierConfig getFpConfig() const { return config; }

private:
    void readFpConfig();
    void readInferConfig();

    std::shared_ptr<CaskReader::CaskBlobLoader> blobLoader;
    std::shared_ptr<CaskReader::CaskConfigReader> configReader;
    FrameClassifierConfig config;
};

}  // namespace MURMO::Audio
