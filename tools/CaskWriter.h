#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace MURMO::CaskWriter {

// One payload to pack: the logical name the manifest refers to, the name of
// the packed file, its plain bytes, and whether it is stored enciphered.
struct PayloadFile {
    std::string name;
    std::string fileName;
    std::vector<uint8_t> bytes;
    bool encrypted = false;
};

// Lowercase-hex SHA-1 digest.
std::string sha1Hex(const uint8_t* data, size_t size);

// The container layout from its parts: the 52-byte header (uid, then
// configOffset 52, configSize and filesMapSize as u32 little-endian), the
// manifest, the files map and the payloads, one after the other. The parts
// are taken as given, so tests can build malformed containers with it.
// Throws std::invalid_argument when uid is not 40 bytes or a size does not
// fit in 32 bits.
std::vector<uint8_t> assembleCask(const std::string& uid, const std::string& manifestText,
                                  const std::string& filesMapText, const std::vector<std::vector<uint8_t>>& payloads);

// A complete container. Every file reference in the manifest's
// "frameProcessorConfig"."files" and "inferConfigs"[]."files" must name one of
// files by "name"; it gets that payload's "fileUid" (the SHA-1 of the payload
// as stored), "fileName" and, when enciphered, "encrypted" true. Payloads are
// stored in the order given, enciphered ones under the build's container key.
// The container uid is the SHA-1 of the serialised manifest. Throws
// std::invalid_argument for a manifest that names a file not given, two files
// with one name, or a malformed file reference.
std::vector<uint8_t> packCask(const nlohmann::json& manifest, const std::vector<PayloadFile>& files);

}  // namespace MURMO::CaskWriter
