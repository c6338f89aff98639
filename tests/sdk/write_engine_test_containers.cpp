// Writes the engine test containers into the folder given, for the C test program.
#include "tests/sdk/EngineTestContainers.h"

#include <fstream>
#include <iostream>
#include <string>

namespace {

// Writes the bytes as given, in binary mode.
void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failure to open or to write throws, naming the path.
    if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " folder\n";
        return 2;
    }
    const std::string folder = argv[1];
    const auto& c = MURMO::TEST::Engine::containers();
    write(folder + "/classic.cask", c.classic);
    write(folder + "/df.cask", c.deepFilterNet);
    // ringtone.cask gets the container exactly at the threshold.
    write(folder + "/ringtone.cask", c.ringtoneAt);
    return 0;
}
