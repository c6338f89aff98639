// Writes the seed corpus of fuzz_native_network: one small weight file of
// every native network kind, made with the models the network tests use.
//
// usage: murmo_fuzz_native_network_seeds <output folder>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/inference-engine/gru/BlockModels.h"
#include "tests/inference-engine/gru/MiniModels.h"
#include "tests/inference-engine/gru/SepDenseModels.h"

namespace {

namespace fs = std::filesystem;
using namespace MURMO::TEST::GRU;

// Does not create the folder; main creates it once before the first seed.
void writeSeed(const fs::path& folder, const std::string& name, const MURMO::Tools::WeightFileWriter& file) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes().data()), static_cast<std::streamsize>(file.bytes().size()));
    if (!out) {
        throw std::runtime_error("cannot write seed " + (folder / name).string());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: murmo_fuzz_native_network_seeds <output folder>\n";
        return 2;
    }
    try {
        const fs::path folder(argv[1]);
        fs::create_directories(folder);
        // A fixed seed gives the same corpus on every run; all models draw from this one generator
        // in turn, so reordering or adding a call changes every later file.
        Random random(7);
        // The version string passed to file picks the network kind the weight declares; the mini
        // and separable dense models use their own default.
        writeSeed(folder, "layer-norm.thw", BlockModel::cell(random, 5, 3, 2, 1, 2).file("0.0.6"));
        writeSeed(folder, "modify.thw", BlockModel::cell(random, 4, 3, 3, 2, 3).file("0.0.5"));
        writeSeed(folder, "voice-activity.thw", BlockModel::voiceActivity(random, 3, 1).file("VAD_0.0.1"));
        writeSeed(folder, "mini.thw", MiniModel::random(random, 4, 3, 5, 2).file());
        writeSeed(folder, "mini-lora.thw", MiniLoraModel::random(random, 4, 3, 5, 2).file());
        writeSeed(folder, "sep-dense.thw", SepDenseModel::random(random, 4, 3, 2, 2).file());
    } catch (const std::exception& error) {
        // Any failure leaves the seeds written so far in place and exits with code 1.
        std::cerr << "murmo_fuzz_native_network_seeds: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
