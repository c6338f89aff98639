// Reads arbitrary bytes as the DeepFilterNet pipeline's frame-processor file:
// packed into an in-memory container beside a small stand-in graph, then
// loaded with DfConfigLoader. A configuration it reads goes on to DfProcessor
// for a few streams, whose construction runs every check of the working
// values and of the preprocessor's and postprocessor's parameters before it
// loads the network and checks it against them; a processor it builds cleans
// a few frames. The loader may refuse only with ZvoFileReadFailureException,
// the processor only with ZvoInvalidConfigurationException,
// ZvoInvalidParameterException or ZvoModelLoadingException; cleaning an
// accepted configuration must not fail.
//
// The stand-in graph's runtime is loaded once and kept, as a host with one
// track open keeps it, so that each processor only adds a network over it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/ZvoException.h"
#include "frame_processors/deepfilternet/DfConfigLoader.h"
#include "frame_processors/deepfilternet/DfProcessor.h"
#include "inference-engine/OnnxEnvironment.h"
#include "inference-engine/factory/InferenceEngine.h"
#include "tools/CaskWriter.h"

namespace {

using namespace MURMO::Audio;
using namespace MURMO::Audio::NoiseCancellation;

constexpr StreamDescriptor kStreams[] = {{10, 48000}, {20, 16000}};
constexpr std::size_t kFramesCleaned = 3;

std::vector<uint8_t> readModel() {
    const std::string path = std::string(MURMO_DF_FUZZ_MODEL_DIR) + "/df_state_echo.onnx";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const std::vector<uint8_t>& model() {
    static const std::vector<uint8_t> bytes = readModel();
    return bytes;
}

std::vector<uint8_t> containerWith(const uint8_t* data, size_t size) {
    static const nlohmann::json manifest = nlohmann::json::parse(R"({
        "frameProcessorConfig": {"name": "fpConfig", "isDeepFilterNet": true, "processorType": "nc",
                                 "files": [{"name": "fpConfig"}]},
        "inferConfigs": [{"name": "inferConfig", "deviceToRun": "CPU", "engType": "ONNX",
                          "files": [{"name": "onnx"}]}]})");
    return MURMO::CaskWriter::packCask(manifest, {{"onnx", "model.onnx", model(), false},
                                                  {"fpConfig", "fpConfig.json", {data, data + size}, false}});
}

void buildAndClean(const std::vector<uint8_t>& container, const StreamDescriptor& stream) {
    Configuration configuration;
    configuration.outputSampleRate = stream.sampleRate;
    configuration.modelBlob = container.data();
    configuration.modelBlobSize = container.size();
    std::unique_ptr<DfProcessor> processor;
    try {
        processor = std::make_unique<DfProcessor>(stream, configuration);
    } catch (const MURMO::COMMON::ZvoInvalidConfigurationException&) {
        return;
    } catch (const MURMO::COMMON::ZvoInvalidParameterException&) {
        return;
    } catch (const MURMO::COMMON::ZvoModelLoadingException&) {
        return;
    }
    std::vector<float> frame(static_cast<std::size_t>(stream.sampleRate / 1000 * stream.frameDurationMs));
    std::vector<float> cleaned;
    for (std::size_t n = 0; n < kFramesCleaned; ++n) {
        const PerFrameConfiguration perFrame{0, 0, 0, n + 1 == kFramesCleaned, 80.0f};
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = 8000.0f * std::sin(0.05f * static_cast<float>(n * frame.size() + i));
        }
        processor->process(frame, perFrame, cleaned);
    }
}

}  // namespace

// Each processor's two resamplers take about a megabyte each; freed, they
// would fill AddressSanitizer's default quarantine (256 MB) within a few
// hundred inputs and pass the fuzzer's memory limit without being live.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

// The runtime's warnings would flood the fuzzer's output. The kept network
// is the one every processor's container names, the graph stored in plain.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MURMO::INFER::getOnnxEnvironment()->UpdateEnvWithCustomLogLevel(ORT_LOGGING_LEVEL_FATAL);
    const std::string fpConfig = R"({
        "dfPreprocessingParams": {
            "rescaledCoeffParams": {"trainVolume": 2000.0, "initialBufferSize": 0, "maxBufferSize": 200,
                                    "energyThreshold": 2.5e-5, "nCalculateSum": 100},
            "frameLength": 480, "ndDf": 150},
        "dfPostprocessingParams": {"numFreqs": 150, "dfOrder": 5},
        "dfGeneralParams": {"workingSampleRate": 32000, "workingFrameDuration": 30, "step": 480}})";
    const std::vector<uint8_t> container =
        containerWith(reinterpret_cast<const uint8_t*>(fpConfig.data()), fpConfig.size());
    DfConfigLoader loader(container.data(), container.size());
    loader.load();
    static const auto kept = MURMO::INFER::InferenceEngine::getInstance().loadNetwork(loader.getParams().networkConfig);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> container = containerWith(data, size);
    DfConfigLoader loader(container.data(), container.size());
    try {
        loader.load();
    } catch (const MURMO::COMMON::ZvoFileReadFailureException&) {
        return 0;
    }
    for (const StreamDescriptor& stream : kStreams) {
        buildAndClean(container, stream);
    }
    return 0;
}
