/*
 * Benchmarks the noise-cancellation model shipped in the container whose path the
 * MURMO_NC_CONTAINER macro gives. shippedRuntime reads that container into memory and finds the
 * file reference named "onnx" under the inference entry "inferConfig". It takes that payload and
 * builds an ONNX runtime from it. BM_NcNetworkHop wraps the runtime in a network and times hops,
 * copying outputs from index 2 on back into the inputs of the same index after each hop.
 */
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cask_reader/CaskBlobLoader.h"
#include "cask_reader/CaskConfigReader.h"
#include "inference-engine/onnx/OnnxExecutableNetwork.h"

namespace {

using MURMO::CaskReader::CaskBlobLoader;
using MURMO::CaskReader::CaskConfigReader;
using MURMO::INFER::OnnxExecutableNetwork;
using MURMO::INFER::OnnxExecutableNetworkRuntime;

std::shared_ptr<OnnxExecutableNetworkRuntime> shippedRuntime() {
    std::ifstream file(MURMO_NC_CONTAINER, std::ios::binary);
    // If the file fails to open, bytes stays empty and the loader's header check throws, since 0
    // is below the 52-byte minimum.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // With loadFiles true every payload is copied and deciphered now; the loader keeps its own
    // copies, so bytes may go away when this function returns.
    CaskBlobLoader loader(bytes.data(), bytes.size(), true);
    const CaskConfigReader reader(loader.getConfig());
    MURMO::INFER::ExecutableNetworkConfiguration config;
    config.engType = MURMO::INFER::EngineType::ONNX;
    // Throws if no inference entry or file reference matches, or if the match lacks "fileUid".
    config.fileUid = reader.getInferenceFileConfigByName("inferConfig", "onnx").at("fileUid");
    config.modelBytes = loader.getFileContent(config.fileUid);
    return std::make_shared<OnnxExecutableNetworkRuntime>(config);
}

// One hop of the noise-cancellation network as the pipeline runs it, states
// carried over; 66.7 hops make one second of audio.
void BM_NcNetworkHop(benchmark::State& state) {
    OnnxExecutableNetwork network(shippedRuntime());
    const auto& inputs = network.inputs();
    for (const auto& input : inputs) {
        // Every input, carried states included, starts at zero before the first timed hop; the
        // byte count assumes float elements.
        std::memset(input.data, 0, MURMO::INFER::getTensorElementCount(input) * sizeof(float));
    }
    auto* logPower = static_cast<float*>(inputs[0].data);
    for (auto _ : state) {
        // The same 481 values are rewritten before each hop, so every iteration runs on identical
        // input.
        std::fill(logPower, logPower + 481, 150.0f);
        network.infer();
        const auto& outputs = network.outputs();
        // Input 1 is never copied into and keeps its initial zeros; only indices 2 and up carry
        // state.
        for (size_t i = 2; i < inputs.size(); ++i) {
            const auto* next = static_cast<const float*>(outputs[i].data);
            std::copy(next, next + MURMO::INFER::getTensorElementCount(inputs[i]), static_cast<float*>(inputs[i].data));
        }
        benchmark::DoNotOptimize(outputs[0].data);
    }
    // Each hop counts 480 / 32000 = 0.015 s of audio, and kIsRate divides by elapsed time; 10,000
    // hops in one second would report 150.
    state.counters["audio_s_per_s"] = benchmark::Counter(480.0 / 32000.0 * static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NcNetworkHop);

}  // namespace
