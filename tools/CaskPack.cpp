// murmo_cask_pack: builds a model container.
//
//   murmo_cask_pack MANIFEST.json OUTPUT.cask {--file|--encrypted-file} NAME PATH ...
//
// Each --file or --encrypted-file gives one payload: NAME is the logical name
// that the manifest's file references use, PATH the file to pack (its file
// name is recorded). Payloads are stored in the order given.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/CaskWriter.h"

namespace {

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        throw std::runtime_error("cannot read " + path);
    }
    return bytes;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

int usage() {
    std::cerr << "usage: murmo_cask_pack MANIFEST.json OUTPUT.cask {--file|--encrypted-file} NAME PATH ...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2 || (args.size() - 2) % 3 != 0) {
        return usage();
    }
    try {
        std::vector<MURMO::CaskWriter::PayloadFile> files;
        for (size_t i = 2; i < args.size(); i += 3) {
            if (args[i] != "--file" && args[i] != "--encrypted-file") {
                return usage();
            }
            files.push_back({args[i + 1], std::filesystem::path(args[i + 2]).filename().string(),
                             readFile(args[i + 2]), args[i] == "--encrypted-file"});
        }
        const std::vector<uint8_t> manifestBytes = readFile(args[0]);
        const auto manifest = nlohmann::json::parse(manifestBytes.begin(), manifestBytes.end(), nullptr, true, false);
        writeFile(args[1], MURMO::CaskWriter::packCask(manifest, files));
    } catch (const std::exception& error) {
        std::cerr << "murmo_cask_pack: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
