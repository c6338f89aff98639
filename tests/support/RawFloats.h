#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace MURMO::TEST {

// The values of a raw little-endian float32 file (the model parity fixtures);
// empty when the file cannot be read.
inline std::vector<float> readRawFloats(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<float> values;
    float value = 0.0F;
    while (file.read(reinterpret_cast<char*>(&value), sizeof value)) {
        values.push_back(value);
    }
    return values;
}

}  // namespace MURMO::TEST
