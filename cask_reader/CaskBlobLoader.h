#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "cask_reader/IBlobLoader.h"

namespace MURMO::CaskReader {

// Reads a Cask container: a 52-byte header (40-character uid, then the u32
// little-endian configOffset, configSize and filesMapSize), the JSON manifest
// at configOffset, the JSON files map right after it, then the payloads in
// files-map order. Enciphered payloads are deciphered while reading. The
// loader keeps copies of everything and never changes after construction.
// Every failure throws ZvoFileReadFailureException.
class CaskBlobLoader : public IBlobLoader {
public:
    // Reads the whole file at path first.
    CaskBlobLoader(const std::wstring& path, bool loadFiles);

    // Reads [blob, blob + size); the bytes need to stay valid only during the
    // call. With loadFiles false no payload is read and every
    // getFileContent fails.
    CaskBlobLoader(const uint8_t* blob, size_t size, bool loadFiles);

    FileContent getFileContent(const std::string& fileUid) override;
    const std::string& getUid() override;
    const nlohmann::json& getConfig() override;

private:
    void load(const uint8_t* blob, size_t size, bool loadFiles);
    void readHeader(const uint8_t* blob, size_t size);
    void readConfigurationData(const uint8_t* blob);
    void readFilesMapData(const uint8_t* blob);
    void readFiles(const uint8_t* blob, size_t size);

    std::string uid;
    uint32_t configOffset = 0;
    nlohmann::json manifest;
    uint32_t configSize = 0;
    nlohmann::json filesMap;
    uint32_t filesMapSize = 0;
    std::map<std::string, FileContent> fileContents;
};

}  // namespace MURMO::CaskReader
