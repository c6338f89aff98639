// Writes the frame-processor files of the pipeline tests as seeds of
// fuzz_classic_config (the speech-detector layout, the same with the
// voice-activity detector instead, and with neither) and fuzz_df_config (the
// shipped noise-cancellation parameters).
//
// usage: murmo_fuzz_config_seeds <output folder>
// Creates <output folder>/classic_config and /df_config.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/frame_processors/classic/ClassicContainer.h"
#include "tests/frame_processors/deepfilternet/DfTestContainer.h"

namespace {

namespace fs = std::filesystem;

void writeSeed(const fs::path& folder, const std::string& name, const nlohmann::json& config) {
    fs::create_directories(folder);
    std::ofstream file(folder / name, std::ios::trunc);
    file << config.dump(1);
    if (!file) {
        throw std::runtime_error("cannot write seed " + (folder / name).string());
    }
}

void writeClassicSeeds(const fs::path& folder) {
    nlohmann::json speech = MURMO::TEST::Classic::classicFpJson();
    writeSeed(folder, "speech-detector.json", speech);
    nlohmann::json voice = speech;
    voice["csdEnabled"] = false;
    voice["vadEnabled"] = true;
    voice["vadConfig"] = voice["csdConfig"];
    voice.erase("csdConfig");
    writeSeed(folder, "voice-activity.json", voice);
    nlohmann::json plain = voice;
    plain["vadEnabled"] = false;
    plain.erase("vadConfig");
    writeSeed(folder, "no-detector.json", plain);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: murmo_fuzz_config_seeds <output folder>\n";
        return 2;
    }
    try {
        const fs::path output(argv[1]);
        writeClassicSeeds(output / "classic_config");
        writeSeed(output / "df_config", "shipped.json", MURMO::Audio::NoiseCancellation::TEST::shippedFpConfig());
    } catch (const std::exception& error) {
        std::cerr << "murmo_fuzz_config_seeds: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
