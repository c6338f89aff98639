// Reads arbitrary bytes as the classic pipeline's frame-processor file: packed
// into an in-memory container beside stand-in network payloads, then loaded
// with NcConfigLoader. A configuration it reads goes on to MainCleaner with
// the frame sizes the noise-cancellation processor derives for a few stream
// frame durations, its networks stand-ins of whatever size the cleaner asks
// for; a cleaner it builds cleans a few frames. The loader may refuse only
// with its two documented exceptions, the processor's derivation and the
// cleaner only with ZvoInvalidConfigurationException or
// ZvoInvalidParameterException (the detectors' classifiers); cleaning an
// accepted configuration must not fail.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/ZvoException.h"
#include "frame_processors/FrameSize.h"
#include "frame_processors/classic/MainCleaner.h"
#include "frame_processors/classic/NcConfigLoader.h"
#include "fuzz/MockNetwork.h"
#include "tools/CaskWriter.h"

namespace {

using namespace MURMO::Audio::NoiseCancellation;
using MURMO::INFER::ExecutableNetworkConfiguration;

constexpr std::size_t kStreamMs[] = {10, 32};
constexpr std::size_t kFramesCleaned = 3;

nlohmann::json inferConfig(const std::string& name, const std::string& fileName) {
    return {{"name", name},
            {"deviceToRun", "CPU"},
            {"engType", "NATIVE"},
            {"files", nlohmann::json::array({{{"name", fileName}}})}};
}

std::vector<uint8_t> containerWith(const uint8_t* data, size_t size) {
    static const nlohmann::json manifest = {
        {"frameProcessorConfig", {{"files", nlohmann::json::array({{{"name", "fpConfig"}}})}}},
        {"inferConfigs", nlohmann::json::array({inferConfig("inferConfigNc", "nativeModelNc"),
                                                inferConfig("inferConfigVad", "nativeModelVad"),
                                                inferConfig("inferConfigCsd", "nativeModelCsd")})}};
    return MURMO::CaskWriter::packCask(manifest, {{"fpConfig", "fpConfig.json", {data, data + size}, false},
                                                  {"nativeModelNc", "nc.thw", {'n', 'c'}, false},
                                                  {"nativeModelVad", "vad.thw", {'v', 'a', 'd'}, false},
                                                  {"nativeModelCsd", "csd.thw", {'c', 's', 'd'}, false}});
}

// The frame sizes Processor hands to MainCleaner for a stream at the working
// rate; empty where the processor refuses the configuration.
std::unique_ptr<FrameSizes> frameSizesFor(const NcFpConfig& config, std::size_t streamMs) {
    if (config.workingSampleRate <= 0 || config.workingFrameDuration <= 0) {
        return nullptr;
    }
    const auto workingRate = static_cast<std::uint64_t>(config.workingSampleRate);
    const auto workingMs = static_cast<std::uint64_t>(config.workingFrameDuration);
    auto sizes = std::make_unique<FrameSizes>();
    sizes->inputSampleRate = workingRate;
    sizes->inputFrameSamples = calcFrameSize(streamMs, workingRate);
    sizes->inputFrameDurationMs = streamMs;
    sizes->workingSampleRate = workingRate;
    sizes->workingFrameSamples = calcFrameSize(workingMs, workingRate);
    sizes->workingFrameDurationMs = workingMs;
    sizes->outputSampleRate = workingRate;
    sizes->outputFrameSamples = sizes->inputFrameSamples;
    sizes->outputFrameDurationMs = streamMs;
    sizes->workingSamplesPerInputFrame = calcFrameSize(streamMs, workingRate);
    sizes->startDelaySamples = calcOutputDelay(streamMs, workingMs, workingRate);
    return sizes;
}

void buildAndClean(const NcConfigLoader& loader, std::size_t streamMs) {
    const NcFpConfig& config = loader.getFpConfig();
    const auto sizes = frameSizesFor(config, streamMs);
    if (!sizes) {
        return;
    }
    const auto ncInferConfig = loader.getNcInferConfig();
    const auto cleaningInputsPerGain = static_cast<std::size_t>(config.frameCount > 0 ? config.frameCount : 1);
    const MainCleaner::NetworkLoader networks = [&](const std::shared_ptr<ExecutableNetworkConfiguration>& inferConfig) {
        return inferConfig == ncInferConfig ? std::make_shared<MURMO::FUZZ::MockNetwork>(cleaningInputsPerGain, 0.5f)
                                            : std::make_shared<MURMO::FUZZ::MockNetwork>(SIZE_MAX, 0.75f);
    };
    std::unique_ptr<MainCleaner> cleaner;
    try {
        cleaner = std::make_unique<MainCleaner>(*sizes, config, ncInferConfig, loader.getVadInferConfig(),
                                                loader.getCsdInferConfig(), networks);
    } catch (const MURMO::COMMON::ZvoInvalidConfigurationException&) {
        return;
    } catch (const MURMO::COMMON::ZvoInvalidParameterException&) {
        return;
    }
    std::vector<float> frame(sizes->workingSamplesPerInputFrame);
    std::vector<float> cleaned;
    for (std::size_t n = 0; n < kFramesCleaned; ++n) {
        cleaner->perFrameConfiguration = {0, 0, 1, n + 1 == kFramesCleaned, 80.0f};
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = 8000.0f * std::sin(0.05f * static_cast<float>(n * frame.size() + i));
        }
        if (!cleaner->process(frame, cleaned)) {
            std::abort();  // an accepted cleaner returns a frame for every frame
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> container = containerWith(data, size);
    NcConfigLoader loader(container.data(), container.size());
    try {
        loader.load();
    } catch (const MURMO::COMMON::ZvoInvalidParameterException&) {
        return 0;
    } catch (const MURMO::COMMON::ZvoFileReadFailureException&) {
        return 0;
    }
    for (const std::size_t streamMs : kStreamMs) {
        buildAndClean(loader, streamMs);
    }
    return 0;
}
