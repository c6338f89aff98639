/*
 * Times opening a packed container and parsing a large weight file. The container is packed once
 * by CaskWriter and opened fresh on each iteration, with or without loading its files. The weight
 * file is built once and parsed on each iteration. Both benchmarks report bytes processed, so
 * throughput can be compared.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "cask_reader/CaskBlobLoader.h"
#include "inference-engine/Weight.h"
#include "tools/CaskWriter.h"
#include "tools/WeightFileWriter.h"

namespace {

// The generator's output is truncated to its low 8 bits. The fixed seed makes the contents the
// same on every run.
std::vector<uint8_t> randomBytes(size_t size) {
    std::mt19937 generator(1);
    std::vector<uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<uint8_t>(generator());
    }
    return bytes;
}

// A container shaped like the noise-cancellation one: a 21.5 MB enciphered
// model and a small plain configuration.
const std::vector<uint8_t>& noiseCancellationContainer() {
    // The static local is packed only on the first call, outside any timed loop. Only the onnx
    // entry is marked true, and at 21,517,120 bytes it is about 21.5 MB.
    static const std::vector<uint8_t> container = MURMO::CaskWriter::packCask(
        nlohmann::json::parse(R"({
            "frameProcessorConfig": {"name": "fpConfig", "isDeepFilterNet": true, "processorType": "nc",
                                     "files": [{"name": "fpConfig"}]},
            "inferConfigs": [{"name": "inferConfig", "deviceToRun": "CPU", "engType": "ONNX",
                              "files": [{"name": "onnx"}]}]})"),
        {{"onnx", "model.ort", randomBytes(21'517'120), true},
         {"fpConfig", "fpConfig.json", randomBytes(528), false}});
    return container;
}

void loadContainer(benchmark::State& state) {
    const auto& container = noiseCancellationContainer();
    // Arg 1 loads the files and Arg 0 does not, so the difference between them isolates the cost
    // of loading.
    const bool loadFiles = state.range(0) != 0;
    for (auto _ : state) {
        MURMO::CaskReader::CaskBlobLoader loader(container.data(), container.size(), loadFiles);
        benchmark::DoNotOptimize(loader.getUid());
    }
    // Counts the whole container size per iteration, whether or not its files were loaded.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(container.size()));
}
BENCHMARK(loadContainer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A weight file of about 28 MB: 110 matrices of 256 x 256 with their biases.
void parseWeightFile(benchmark::State& state) {
    MURMO::Tools::WeightFileWriter writer;
    writer.addString("Version", "0.0.6");
    const std::vector<float> values(256 * 256, 0.5f);
    for (int layer = 0; layer < 110; ++layer) {
        // Each layer is 65,536 floats, or 262,144 bytes. 110 layers plus their 256-float biases
        // come to about 28.9 million bytes.
        writer.addMatrix("Weight" + std::to_string(layer), 256, 256, values);
        writer.addFloatVector("Bias" + std::to_string(layer), std::vector<float>(256, 0.25f));
    }
    // Only parsing is timed. Each weight goes out of scope at the end of its iteration, so its
    // release falls inside the timing too.
    const auto& bytes = writer.bytes();
    for (auto _ : state) {
        auto weight = MURMO::INFER::Weight::create(bytes);
        benchmark::DoNotOptimize(weight);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(parseWeightFile)->Unit(benchmark::kMillisecond);

}  // namespace
