#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cask_reader/CaskConfigReader.h"
#include "cask_reader/IBlobLoader.h"
#include "frame_processors/deepfilternet/DfParams.h"
#include "inference-engine/ExecutableNetworkConfiguration.h"

namespace MURMO::Audio::NoiseCancellation {

// Reads a DeepFilterNet pipeline's processing parameters (the container file
// "fpConfig") and its network configuration (the inference configuration
// "inferConfig" with its file "onnx") from a model container. Checks no value
// range: the stages that use the values do.
class DfConfigLoader {
public:
    // Both forms read every payload now and throw the container reader's
    // exceptions unchanged.
    explicit DfConfigLoader(const std::wstring& containerPath);
    DfConfigLoader(const std::uint8_t* blob, std::size_t size);

    // Throws ZvoFileReadFailureException "Error reading frame processor config: "
    // or "Error reading inference config: " followed by the underlying message.
    void load();

    DfParams getParams() const;

private:
    void readFpConfig();
    void readInferConfig();

    std::shared_ptr<CaskReader::IBlobLoader> blobLoader;
    std::shared_ptr<CaskReader::CaskConfigReader> configReader;
    DfPreprocessorParams preprocessorParams;
    DfPostprocessorParams postprocessorParams;
    std::uint64_t workingSampleRate = 0;
    std::uint64_t workingFrameDuration = 0;
    std::uint64_t step = 0;
    std::shared_ptr<INFER::ExecutableNetworkConfiguration> networkConfig;
};

}  // namespace MURMO::Audio::NoiseCancellation
