// Writes the seed corpora of the fuzz targets: well-formed containers,
// manifests with their query names, and weight files holding every record
// type, made with the same writers the tests use.
//
// usage: murmo_fuzz_seeds <output folder>
// Creates <output folder>/cask_reader, /cask_config_reader and /weight.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/CaskWriter.h"
#include "tools/WeightFileWriter.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Creates the folder on every call, so the first seed of each target makes its folder, and
// truncates, so a rerun overwrites seeds of the same name.
void writeSeed(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    fs::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream failed, so this one check covers both a file that could
    // not be opened and a write that fell short; main turns the throw into exit code 1.
    if (!file) {
        throw std::runtime_error("cannot write seed " + (folder / name).string());
    }
}

// Copies the characters byte for byte, with no terminating zero.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Lets a matrix be built inside an expression, with its values moved in.
MURMO::Containers::Matrix matrix(size_t rows, size_t cols, std::vector<float> values) {
    MURMO::Containers::Matrix result;
    result.resize(rows, cols, std::move(values));
    return result;
}

// A small weight of the kind the native networks read: every record type once.
Bytes everyRecordWeight(const std::string& version) {
    // The second kernel is zero by zero, so the matrices record holds an empty matrix next to a
    // one-by-two one.
    std::vector<MURMO::Containers::Matrix> kernels;
    kernels.push_back(matrix(1, 2, {7, 8}));
    kernels.push_back(matrix(0, 0, {}));
    MURMO::Tools::WeightFileWriter writer;
    // The version is the only parameter, so writeWeightSeeds can vary it while every other record
    // stays the same; the tensor's shape {2, 1, 2} matches its 2 * 1 * 2 = 4 values, and the shape
    // {0} matches no values.
    writer.addString("Version", version)
        .addInt("hiddenSize", 2)
        .addFloat("scale", 0.5f)
        .addFloatVector("bias", {0.1f, -0.2f})
        .addMatrix("kernel", 2, 3, {1, 2, 3, 4, 5, 6})
        .addFloatVectors("biases", {{1.0f}, {2.0f, 3.0f}})
        .addMatrices("kernels", kernels)
        .addTensor("tensor", {2, 1, 2}, {1, 2, 3, 4})
        .addTensor("empty", {0}, {})
        .addTensors("tensors", {MURMO::BLAS::Tensor({1, 2, 3}, {3}), MURMO::BLAS::Tensor({4, 5}, {1, 2})});
    return writer.bytes();
}

nlohmann::json voiceIsolationManifest() {
    // Parsed anew on each call, so each caller gets its own object to pack or dump; the file names
    // here match the payload entries in writeContainerSeeds.
    return nlohmann::json::parse(R"({
        "frameProcessorConfig": {"name": "fpConfig", "processorType": "nc",
            "files": [{"name": "fpConfig", "fileName": "FrameProcessorCfg.json"}]},
        "inferConfigs": [
            {"name": "inferConfigNc", "deviceToRun": "CPU", "engType": "NATIVE", "threadCount": 1,
             "files": [{"name": "nativeModelNc", "fileName": "trv.thw"}]},
            {"name": "inferConfigDf", "deviceToRun": "CPU", "engType": "ONNX",
             "files": [{"name": "onnxModel", "fileName": "df.ort"}]}]})");
}

void writeContainerSeeds(const fs::path& folder) {
    using MURMO::CaskWriter::PayloadFile;
    // One weight serves both containers, so their native payloads differ only in the last flag of
    // each entry.
    const Bytes weight = everyRecordWeight("TRV_0.0.1");
    const Bytes frameProcessorConfig = bytesOf(R"({"sampleRate": 48000, "frameSize": 480})");
    // Each entry's name and file name repeat a files entry of the manifest; the flag is false for
    // every entry here and true for every entry in enciphered.cask.
    writeSeed(folder, "plain.cask",
              MURMO::CaskWriter::packCask(voiceIsolationManifest(),
                                          {{"fpConfig", "FrameProcessorCfg.json", frameProcessorConfig, false},
                                           {"nativeModelNc", "trv.thw", weight, false},
                                           {"onnxModel", "df.ort", bytesOf("ORTM"), false}}));
    writeSeed(folder, "enciphered.cask",
              MURMO::CaskWriter::packCask(voiceIsolationManifest(),
                                          {{"fpConfig", "FrameProcessorCfg.json", frameProcessorConfig, true},
                                           {"nativeModelNc", "trv.thw", weight, true},
                                           {"onnxModel", "df.ort", Bytes(17, 0x5a), true}}));
    // Built with assembleCask instead of packCask, and its last argument is empty, so this
    // container carries no payload files.
    writeSeed(folder, "empty.cask", MURMO::CaskWriter::assembleCask(std::string(40, 'u'), "{}", "[]", {}));
}

// Each seed is two query lines followed by the manifest, with the infer config name on the first
// line and a file name on the second.
void writeManifestSeeds(const fs::path& folder) {
    const std::string manifest = voiceIsolationManifest().dump();
    writeSeed(folder, "native.txt", bytesOf("inferConfigNc\nnativeModelNc\n" + manifest));
    // Pairs the ONNX infer config with the frame processor's file, a name that sits in another
    // section of the manifest.
    writeSeed(folder, "frame-processor.txt", bytesOf("inferConfigDf\nfpConfig\n" + manifest));
    // Gives files and inferConfigs as objects instead of lists, with names matching the query
    // lines a and b.
    writeSeed(folder, "object-list.txt",
              bytesOf("a\nb\n{\"frameProcessorConfig\": {\"files\": {\"x\": {\"name\": \"b\"}}}, "
                      "\"inferConfigs\": {\"y\": {\"name\": \"a\", \"files\": [{\"name\": \"b\"}]}}}"));
}

void writeWeightSeeds(const fs::path& folder) {
    // Six seeds that differ only in the Version record; the version also goes into the file name,
    // so no two collide.
    for (const std::string version : {"0.0.5", "0.0.6", "VAD_0.0.1", "TRV_0.0.1", "TRV_2.0.0", "0.0.7"}) {
        writeSeed(folder, "every-record-" + version + ".thw", everyRecordWeight(version));
    }
    MURMO::Tools::WeightFileWriter truncated;
    // A complete Version record followed by raw fields from the append calls instead of a whole
    // add call.
    truncated.addString("Version", "0.0.6").appendInt32(6).appendBytes("kernel").appendUint32(4).appendInt32(2);
    writeSeed(folder, "truncated.thw", truncated.bytes());
}

}  // namespace

// Exit code 2 for wrong usage, 1 when any seed fails, 0 when all are written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: murmo_fuzz_seeds <output folder>\n";
        return 2;
    }
    try {
        const fs::path output(argv[1]);
        // Each target gets its own subfolder; a throw stops the rest, so later folders may be
        // missing.
        writeContainerSeeds(output / "cask_reader");
        writeManifestSeeds(output / "cask_config_reader");
        writeWeightSeeds(output / "weight");
    } catch (const std::exception& error) {
        std::cerr << "murmo_fuzz_seeds: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
