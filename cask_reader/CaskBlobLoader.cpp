/*
 * Parses a Cask container, from a file or a memory block, into copies held by the loader. Both
 * constructors go through load, which runs the header, manifest and files-map steps in order, then
 * readFiles only when asked. Each later step relies on the offsets and sizes the header step
 * stored. readFiles walks the files map with a cursor that starts just past both JSON blocks. It
 * copies each payload, deciphers it under a process-wide lock when flagged, and keys it by its
 * fileUid.
 */
#include "cask_reader/CaskBlobLoader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>

#include "cask_reader/Crypto.h"
#include "common/TextConversion.h"
#include "common/ZvoException.h"

namespace MURMO::CaskReader {

using COMMON::ZvoFileReadFailureException;

namespace {

// 52 bytes: the 40-byte uid plus three 4-byte fields at offsets 40, 44 and 48.
constexpr size_t headerSize = 52;
constexpr size_t uidSize = 40;
constexpr int aesCryptoKind = 1;

// Deciphering runs one payload at a time across the process.
std::mutex containerDecipherMutex;

// Keeps the low byte of each code unit, as the error texts show paths.
std::string narrowPath(const std::wstring& path) {
    std::string narrowed;
    narrowed.reserve(path.size());
    for (const wchar_t unit : path) {
        // L'é' (0xE9) stays 0xE9, but a unit such as 0x4E2D loses its high bits and becomes 0x2D.
        narrowed.push_back(static_cast<char>(static_cast<uint32_t>(unit) & 0xffu));
    }
    return narrowed;
}

// Little-endian: bytes 01 00 00 00 give 1, and 00 01 00 00 give 256.
uint32_t readU32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

std::vector<uint8_t> readWholeFile(const std::wstring& path) {
    const std::filesystem::path filePath(COMMON::wideToUtf8(path));
    std::error_code error;
    std::ifstream file;
    // The error_code overload keeps a missing path or a directory from throwing here; the file
    // then stays closed and the check below reports it. Opening at the end makes tellg return the
    // length.
    if (std::filesystem::is_regular_file(filePath, error)) {
        file.open(filePath, std::ios::binary | std::ios::ate);
    }
    if (!file.is_open()) {
        throw ZvoFileReadFailureException("CaskBlobLoader::CaskBlobLoader: failed to open the cask file: " +
                                          narrowPath(path));
    }
    const std::streamoff length = file.tellg();
    std::vector<uint8_t> buffer;
    try {
        if (length >= 0) {
            buffer.resize(static_cast<size_t>(length));
            file.seekg(0);
            file.read(reinterpret_cast<char*>(buffer.data()), length);
        }
    } catch (const std::bad_alloc&) {
        buffer.clear();
    }
    // gcount catches short reads, for example when the file shrinks between tellg and read.
    if (length < 0 || buffer.size() != static_cast<size_t>(length) || file.gcount() != length) {
        throw ZvoFileReadFailureException("CaskBlobLoader::CaskBlobLoader: failed to read the cask file: " +
                                          narrowPath(path));
    }
    return buffer;
}

nlohmann::json parseJson(const uint8_t* first, size_t length) {
    // No callback, exceptions on, comments not allowed, so malformed JSON throws parse_error.
    return nlohmann::json::parse(first, first + length, nullptr, true, false);
}

[[noreturn]] void throwInvalidPayloadSize() {
    throw ZvoFileReadFailureException("CaskBlobLoader::readFiles: Invalid blob size");
}

// A files-map "size" as a payload length. Integers and floats (truncated
// toward zero) must lie in the u32 range, booleans count as 0 or 1; any other
// type raises the JSON library's type error.
uint32_t payloadLength(const nlohmann::json& size) {
    constexpr auto maxLength = std::numeric_limits<uint32_t>::max();
    if (size.is_number_unsigned()) {
        const auto value = size.get<uint64_t>();
        if (value > maxLength) {
            throwInvalidPayloadSize();
        }
        return static_cast<uint32_t>(value);
    }
    if (size.is_number_integer()) {
        const auto value = size.get<int64_t>();
        if (value < 0 || value > static_cast<int64_t>(maxLength)) {
            throwInvalidPayloadSize();
        }
        return static_cast<uint32_t>(value);
    }
    if (size.is_number_float()) {
        const auto value = size.get<double>();
        // Written as a negated range test so NaN, for which both comparisons are false, is
        // rejected too; 3.9 becomes 3.
        if (!(value >= 0.0 && value < 4294967296.0)) {
            throwInvalidPayloadSize();
        }
        return static_cast<uint32_t>(std::trunc(value));
    }
    return size.get<uint32_t>();
}

void decipher(std::vector<uint8_t>& payload) {
    const std::lock_guard<std::mutex> lock(containerDecipherMutex);
    // decrypt is given the payload vector itself, and readFiles stores that same vector
    // afterwards; a new crypto object is made for each payload.
    Murmo::createCrypto(aesCryptoKind)->decrypt(payload);
}

}  // namespace

CaskBlobLoader::CaskBlobLoader(const std::wstring& path, bool loadFiles) {
    // The file's bytes live only in this local buffer; load copies what the loader keeps.
    const std::vector<uint8_t> buffer = readWholeFile(path);
    load(buffer.data(), buffer.size(), loadFiles);
}

CaskBlobLoader::CaskBlobLoader(const uint8_t* blob, size_t size, bool loadFiles) {
    load(blob, size, loadFiles);
}

void CaskBlobLoader::load(const uint8_t* blob, size_t size, bool loadFiles) {
    readHeader(blob, size);
    readConfigurationData(blob);
    readFilesMapData(blob);
    if (loadFiles) {
        readFiles(blob, size);
    }
}

void CaskBlobLoader::readHeader(const uint8_t* blob, size_t size) {
    // A null pointer or fewer than 52 bytes is rejected before any field is read.
    if (blob == nullptr || size < headerSize) {
        throw ZvoFileReadFailureException("CaskBlobLoader::readHeader: Invalid blob size");
    }
    uid.assign(reinterpret_cast<const char*>(blob), uidSize);
    configOffset = readU32(blob + 40);
    configSize = readU32(blob + 44);
    filesMapSize = readU32(blob + 48);
    // Summed in 64 bits so large fields cannot wrap: 0xFFFFFFFF + 2 + 0 gives 4294967297 and is
    // rejected, where a 32-bit sum would give 1.
    const uint64_t end = uint64_t{configOffset} + configSize + filesMapSize;
    if (end > size) {
        throw ZvoFileReadFailureException("CaskBlobLoader::readHeader: Invalid blob size");
    }
}

void CaskBlobLoader::readConfigurationData(const uint8_t* blob) {
    try {
        // The header check has already proven [configOffset, configOffset + configSize) lies
        // inside the blob.
        manifest = parseJson(blob + configOffset, configSize);
    } catch (const std::exception& error) {
        throw ZvoFileReadFailureException(
            std::string("CaskBlobLoader::readConfigurationData: Failed to parse config data: ") + error.what());
    }
}

void CaskBlobLoader::readFilesMapData(const uint8_t* blob) {
    try {
        // The files map has no offset of its own; it starts right where the manifest ends.
        filesMap = parseJson(blob + configOffset + configSize, filesMapSize);
    } catch (const std::exception& error) {
        throw ZvoFileReadFailureException(
            std::string("CaskBlobLoader::readFilesMapData: Failed to parse files map data: ") + error.what());
    }
}

void CaskBlobLoader::readFiles(const uint8_t* blob, size_t size) {
    // Payloads are packed back to back after the files map, with no gaps.
    uint64_t cursor = uint64_t{configOffset} + configSize + filesMapSize;
    // An object or scalar is rejected; an empty array loads no payloads.
    if (!filesMap.is_array()) {
        throw ZvoFileReadFailureException("CaskBlobLoader::readFiles: Invalid fileMapData");
    }
    for (const auto& entry : filesMap) {
        try {
            const uint32_t length = payloadLength(entry.at("size"));
            // Example: cursor 1000, length 50, size 1040 is rejected, since 1050 exceeds 1040.
            if (cursor + length > size) {
                throwInvalidPayloadSize();
            }
            auto payload = std::make_shared<std::vector<uint8_t>>(blob + cursor, blob + cursor + length);
            // A missing "encrypted" means plain bytes; a non-boolean value throws a type error,
            // caught below.
            if (entry.contains("encrypted") && entry.at("encrypted").get<bool>()) {
                decipher(*payload);
            }
            // emplace keeps the first payload for a repeated fileUid, while the cursor still moves
            // past the later one.
            fileContents.emplace(entry.at("fileUid").get<std::string>(), std::move(payload));
            cursor += length;
        } catch (const std::exception& error) {
            throw ZvoFileReadFailureException(
                std::string("CaskBlobLoader::readFiles: Failed to get file content: ") + error.what());
        }
    }
}

FileContent CaskBlobLoader::getFileContent(const std::string& fileUid) {
    const auto found = fileContents.find(fileUid);
    // Lookup is an exact string match; with loadFiles false the map is empty and every call
    // throws.
    if (found == fileContents.end()) {
        throw ZvoFileReadFailureException("CaskBlobLoader::getFileContent: File not found");
    }
    return found->second;
}

const std::string& CaskBlobLoader::getUid() {
    return uid;
}

const nlohmann::json& CaskBlobLoader::getConfig() {
    return manifest;
}

}  // namespace MURMO::CaskReader
