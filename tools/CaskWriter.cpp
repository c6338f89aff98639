/*
 * Builds model containers. packCask enciphers the payloads marked for it and names each payload by
 * the SHA-1 of its stored bytes. It then fills every file reference in the manifest with that name
 * and the packed file name, lists all payloads in a files map, and takes the SHA-1 of the
 * serialised manifest as the container uid. assembleCask then lays out the fixed header, the
 * manifest text, the files map text and the payload bytes in that order. It also serves as a
 * standalone entry point for hand-built layouts.
 */
#include "tools/CaskWriter.h"

#include <openssl/evp.h>

#include <array>
#include <limits>
#include <map>
#include <stdexcept>

#include "cask_reader/CryptoAlgoOpenssl.h"

namespace MURMO::CaskWriter {

namespace {

// 52 = the 40-byte uid followed by three 4-byte fields.
constexpr uint32_t headerSize = 52;
// A SHA-1 hex string is 40 characters long, which is what sha1Hex produces for the uid.
constexpr size_t uidSize = 40;

// Returns the value narrowed to 32 bits, or throws with the name of the part that does not fit.
uint32_t checkedU32(size_t value, const char* what) {
    if (value > std::numeric_limits<uint32_t>::max()) {
        throw std::invalid_argument(std::string("assembleCask: ") + what + " does not fit in 32 bits");
    }
    return static_cast<uint32_t>(value);
}

// Little-endian: 0x01020304 is appended as 04 03 02 01.
void appendU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// file points into the caller's files vector, which must outlive it. bytes are the payload as
// stored, enciphered when requested, and fileUid is their SHA-1.
struct StoredPayload {
    const PayloadFile* file;
    std::vector<uint8_t> bytes;
    std::string fileUid;
};

// Rewrites each reference object in place. Its other keys are kept, and "encrypted" is added only
// for enciphered payloads, never as false.
void bindReferences(nlohmann::json& references, const std::map<std::string, const StoredPayload*>& byName) {
    if (!references.is_array()) {
        throw std::invalid_argument("packCask: \"files\" must be an array");
    }
    for (auto& reference : references) {
        if (!reference.is_object() || !reference.contains("name") || !reference["name"].is_string()) {
            throw std::invalid_argument("packCask: a file reference needs a \"name\" string");
        }
        const auto name = reference["name"].get<std::string>();
        const auto found = byName.find(name);
        if (found == byName.end()) {
            throw std::invalid_argument("packCask: the manifest names a file that was not given: " + name);
        }
        const StoredPayload& payload = *found->second;
        reference["fileUid"] = payload.fileUid;
        reference["fileName"] = payload.file->fileName;
        if (payload.file->encrypted) {
            reference["encrypted"] = true;
        }
    }
}

}  // namespace

// Each digest byte becomes two hex digits, high nibble first. For example, 0xa5 becomes "a5", so a
// 20-byte SHA-1 yields 40 characters.
std::string sha1Hex(const uint8_t* data, size_t size) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digestSize = 0;
    if (EVP_Digest(data, size, digest.data(), &digestSize, EVP_sha1(), nullptr) != 1) {
        throw std::runtime_error("sha1Hex: digest failed");
    }
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < digestSize; ++i) {
        hex.push_back(hexDigits[digest[i] >> 4]);
        hex.push_back(hexDigits[digest[i] & 0xf]);
    }
    return hex;
}

std::vector<uint8_t> assembleCask(const std::string& uid, const std::string& manifestText,
                                  const std::string& filesMapText, const std::vector<std::vector<uint8_t>>& payloads) {
    if (uid.size() != uidSize) {
        throw std::invalid_argument("assembleCask: the uid must be 40 bytes");
    }
    const uint32_t configSize = checkedU32(manifestText.size(), "the manifest");
    const uint32_t filesMapSize = checkedU32(filesMapText.size(), "the files map");
    // The sum is formed in 64 bits, so an oversize header region is reported instead of wrapping.
    // The returned value is discarded.
    checkedU32(uint64_t{headerSize} + configSize + filesMapSize, "the header region");
    std::vector<uint8_t> out(uid.begin(), uid.end());
    appendU32(out, headerSize);
    appendU32(out, configSize);
    appendU32(out, filesMapSize);
    out.insert(out.end(), manifestText.begin(), manifestText.end());
    out.insert(out.end(), filesMapText.begin(), filesMapText.end());
    for (const auto& payload : payloads) {
        // Only the size of each payload is checked.
        checkedU32(payload.size(), "a payload");
        out.insert(out.end(), payload.begin(), payload.end());
    }
    return out;
}

std::vector<uint8_t> packCask(const nlohmann::json& manifest, const std::vector<PayloadFile>& files) {
    if (!manifest.is_object()) {
        throw std::invalid_argument("packCask: the manifest must be a JSON object");
    }
    std::vector<StoredPayload> stored;
    stored.reserve(files.size());
    for (const auto& file : files) {
        std::vector<uint8_t> bytes = file.bytes;
        if (file.encrypted) {
            // Enciphers the copy in place, so file.bytes stays plain.
            Murmo::CryptoAlgoOpenssl().encrypt(bytes);
        }
        const std::string fileUid = sha1Hex(bytes.data(), bytes.size());
        stored.push_back({&file, std::move(bytes), fileUid});
    }
    std::map<std::string, const StoredPayload*> byName;
    for (const auto& payload : stored) {
        // emplace fails on a repeated logical name, which is reported as an error.
        if (!byName.emplace(payload.file->name, &payload).second) {
            throw std::invalid_argument("packCask: two files are named " + payload.file->name);
        }
    }

    // A copy is bound, leaving the caller's manifest unchanged.
    nlohmann::json boundManifest = manifest;
    if (boundManifest.contains("frameProcessorConfig")) {
        auto& frameProcessor = boundManifest["frameProcessorConfig"];
        if (frameProcessor.is_object() && frameProcessor.contains("files")) {
            bindReferences(frameProcessor["files"], byName);
        }
    }
    if (boundManifest.contains("inferConfigs")) {
        // Range-for visits the elements of an array or the values of an object. Entries that are
        // not objects or have no "files" are skipped.
        for (auto& inferConfig : boundManifest["inferConfigs"]) {
            if (inferConfig.is_object() && inferConfig.contains("files")) {
                bindReferences(inferConfig["files"], byName);
            }
        }
    }

    nlohmann::json filesMap = nlohmann::json::array();
    std::vector<std::vector<uint8_t>> payloads;
    for (auto& payload : stored) {
        // The size is recorded here, before the bytes are moved out below.
        filesMap.push_back({{"fileUid", payload.fileUid},
                            {"name", payload.file->name},
                            {"fileName", payload.file->fileName},
                            {"size", payload.bytes.size()},
                            {"encrypted", payload.file->encrypted}});
        // Moves the bytes out of stored. After this, only payloads holds them.
        payloads.push_back(std::move(payload.bytes));
    }
    const std::string manifestText = boundManifest.dump();
    // The uid covers the bound manifest, so it changes whenever any payload's fileUid changes.
    const std::string uid = sha1Hex(reinterpret_cast<const uint8_t*>(manifestText.data()), manifestText.size());
    return assembleCask(uid, manifestText, filesMap.dump(), payloads);
}

}  // namespace MURMO::CaskWriter
