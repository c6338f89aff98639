/*
 * Tests the container loader, which reads a 52-byte header, a JSON manifest, a JSON files map and
 * the payloads that follow, either from memory or from a file path. The header is a 40-character
 * uid followed by three little-endian 32-bit values. The happy-path tests pack one enciphered
 * model and one plain JSON config with the writer tool, then read payloads back through the
 * fileUids the writer puts into the manifest. The error tests build headers and files maps by hand
 * and compare the exception text that loadError catches. That text is the method prefix followed
 * by either the loader's own message or the JSON or crypto library's message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cask_reader/CaskBlobLoader.h"
#include "common/TextConversion.h"
#include "common/ZvoException.h"
#include "tools/CaskWriter.h"

namespace {

using MURMO::CaskReader::CaskBlobLoader;
using MURMO::COMMON::ZvoFileReadFailureException;
using Bytes = std::vector<uint8_t>;

// Forty characters, which is the length getUid reports later. Together with twelve bytes of
// offsets and sizes it makes the 52-byte minimum header.
const std::string anyUid(40, 'u');

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Writes the uid, then config offset, config size and files-map size, each low byte first. For
// example, 52 becomes 0x34 0 0 0.
Bytes header(uint32_t configOffset, uint32_t configSize, uint32_t filesMapSize) {
    Bytes bytes(anyUid.begin(), anyUid.end());
    for (const uint32_t value : {configOffset, configSize, filesMapSize}) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    }
    return bytes;
}

// Returns the text of the loader's read-failure exception, or "no error" when construction
// succeeds. Any other exception type escapes and fails the test.
std::string loadError(const Bytes& container, bool loadFiles = true) {
    try {
        CaskBlobLoader loader(container.data(), container.size(), loadFiles);
    } catch (const ZvoFileReadFailureException& error) {
        return error.what();
    }
    return "no error";
}

// A container whose manifest is {} and whose files map and payload bytes are given.
Bytes withFilesMap(const std::string& filesMap, const Bytes& payloadBytes) {
    // The empty manifest lets files-map errors surface without tripping manifest checks first. The
    // single payload vector is placed after the files map.
    return MURMO::CaskWriter::assembleCask(anyUid, "{}", filesMap, {payloadBytes});
}

// AES-128-CBC under a key that is not the build's container key.
Bytes encipherUnderOtherKey(const Bytes& plain) {
    const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const unsigned char iv[16] = {};
    // CBC with block padding adds at most one 16-byte block, so plain size plus 16 always fits.
    // The buffer is trimmed to the bytes actually written.
    Bytes out(plain.size() + 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    int finalLength = 0;
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key, iv);
    EVP_EncryptUpdate(context, out.data(), &length, plain.data(), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(context, out.data() + length, &finalLength);
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<size_t>(length + finalLength));
    return out;
}

// Writes the bytes to a temporary file and deletes it on destruction. The process id and a
// per-process counter keep names apart across parallel test processes and across files within one.
class TempFile {
public:
    explicit TempFile(const Bytes& bytes)
        : path(std::filesystem::temp_directory_path() /
               ("murmo-cask-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".cask")) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    ~TempFile() { std::filesystem::remove(path); }
    // The loader's path constructor takes a wide string.
    std::wstring widePath() const { return MURMO::COMMON::utf8ToWide(path.string()); }

private:
    static inline int counter = 0;
    std::filesystem::path path;
};

class PackedContainer : public ::testing::Test {
protected:
    // Stored unenciphered, so its fileUid is the digest of these exact bytes.
    const Bytes processingConfig = bytesOf(R"({"gain": 1})");
    const Bytes model = [] {
        // A 1000-byte repeating pattern that is not a multiple of 16. Enciphering therefore pads
        // it to 1008 bytes.
        Bytes bytes(1000);
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<uint8_t>(i * 31 + 7);
        }
        return bytes;
    }();
    // Entries name files only. packCask adds fileUid, fileName and encrypted to each of them, and
    // expectPayloads reads those fields back.
    const nlohmann::json manifest = nlohmann::json::parse(R"({
        "frameProcessorConfig": {"name": "fpConfig", "processorType": "nc",
                                 "files": [{"name": "fpConfig"}]},
        "inferConfigs": [{"name": "inferConfig", "deviceToRun": "CPU", "engType": "ONNX",
                          "files": [{"name": "onnx"}]}]})");
    // Each tuple gives the manifest name, the stored file name, the bytes and whether to encipher
    // them. The model is enciphered and the config is not.
    const Bytes container = MURMO::CaskWriter::packCask(
        manifest, {{"onnx", "model.ort", model, true}, {"fpConfig", "fpConfig.json", processingConfig, false}});

    static std::string fileUidOf(const nlohmann::json& config, const nlohmann::json::json_pointer& reference) {
        return config.at(reference).get<std::string>();
    }

    // Checks both payloads by the uids found in the parsed manifest and that the encrypted flag
    // and file name were recorded. It also checks that the loader's uid is the SHA-1 hex of the
    // manifest as dumped back to text.
    void expectPayloads(CaskBlobLoader& loader) {
        const auto& config = loader.getConfig();
        const auto modelUid = fileUidOf(config, "/inferConfigs/0/files/0/fileUid"_json_pointer);
        const auto configUid = fileUidOf(config, "/frameProcessorConfig/files/0/fileUid"_json_pointer);
        EXPECT_EQ(*loader.getFileContent(modelUid), model);
        EXPECT_EQ(*loader.getFileContent(configUid), processingConfig);
        // The same uid gives equal FileContent values on repeated calls, which here are compared
        // as handles rather than contents.
        EXPECT_EQ(loader.getFileContent(modelUid), loader.getFileContent(modelUid));
        EXPECT_EQ(config.at("/inferConfigs/0/files/0/encrypted"_json_pointer), true);
        EXPECT_EQ(config.at("/inferConfigs/0/files/0/fileName"_json_pointer), "model.ort");
        const auto manifestText = config.dump();
        EXPECT_EQ(loader.getUid(), MURMO::CaskWriter::sha1Hex(reinterpret_cast<const uint8_t*>(manifestText.data()),
                                                               manifestText.size()));
    }
};

TEST_F(PackedContainer, RoundTripsFromMemory) {
    CaskBlobLoader loader(container.data(), container.size(), true);
    expectPayloads(loader);
}

TEST_F(PackedContainer, RoundTripsFromFile) {
    const TempFile file(container);
    CaskBlobLoader loader(file.widePath(), true);
    expectPayloads(loader);
}

TEST_F(PackedContainer, FileUidIsTheDigestOfTheStoredPayload) {
    CaskBlobLoader loader(container.data(), container.size(), true);
    const auto modelUid = fileUidOf(loader.getConfig(), "/inferConfigs/0/files/0/fileUid"_json_pointer);
    const auto configUid = fileUidOf(loader.getConfig(), "/frameProcessorConfig/files/0/fileUid"_json_pointer);
    EXPECT_EQ(configUid, MURMO::CaskWriter::sha1Hex(processingConfig.data(), processingConfig.size()));
    // The model's uid is not taken over its plain bytes. The next lines show that it is taken over
    // the stored ciphertext.
    EXPECT_NE(modelUid, MURMO::CaskWriter::sha1Hex(model.data(), model.size()));
    // The enciphered model is stored right after the header, manifest and files map.
    const size_t storedSize = model.size() / 16 * 16 + 16;
    // Payloads are stored model first and config last. The model therefore starts at
    // container.size() - 1008 - 11, since the config text is 11 bytes.
    const size_t payloadStart = container.size() - storedSize - processingConfig.size();
    EXPECT_EQ(modelUid, MURMO::CaskWriter::sha1Hex(container.data() + payloadStart, storedSize));
}

// With loadFiles false, the uid and manifest are still available, but no payload is kept.
TEST_F(PackedContainer, WithoutPayloadsAnswersManifestOnly) {
    CaskBlobLoader loader(container.data(), container.size(), false);
    EXPECT_EQ(loader.getUid().size(), 40u);
    const auto modelUid = fileUidOf(loader.getConfig(), "/inferConfigs/0/files/0/fileUid"_json_pointer);
    EXPECT_THROW(
        {
            try {
                loader.getFileContent(modelUid);
            } catch (const ZvoFileReadFailureException& error) {
                EXPECT_STREQ(error.what(), "CaskBlobLoader::getFileContent: File not found");
                throw;
            }
        },
        ZvoFileReadFailureException);
}

// The content is taken inside the block and read after the loader is destroyed, so FileContent
// must own the payload it points to.
TEST_F(PackedContainer, PayloadOutlivesLoader) {
    MURMO::CaskReader::FileContent content;
    {
        CaskBlobLoader loader(container.data(), container.size(), true);
        content = loader.getFileContent(fileUidOf(loader.getConfig(), "/inferConfigs/0/files/0/fileUid"_json_pointer));
    }
    EXPECT_EQ(*content, model);
}

// A missing path is reported with the path in the message. A directory and a /proc entry are
// refused with the same exception type.
TEST(CaskBlobLoaderPath, UnreadablePathsAreRefused) {
    EXPECT_EQ(
        [] {
            try {
                CaskBlobLoader loader(L"/nonexistent/dir/model.cask", true);
            } catch (const ZvoFileReadFailureException& error) {
                return std::string(error.what());
            }
            return std::string("no error");
        }(),
        "CaskBlobLoader::CaskBlobLoader: failed to open the cask file: /nonexistent/dir/model.cask");

    const auto directory = MURMO::COMMON::utf8ToWide(std::filesystem::temp_directory_path().string());
    EXPECT_THROW(CaskBlobLoader(directory, true), ZvoFileReadFailureException);
    EXPECT_THROW(CaskBlobLoader(L"/proc/self/status", true), ZvoFileReadFailureException);
}

TEST(CaskBlobLoaderHeader, RegionsAreCheckedAgainstTheContainer) {
    const std::string headerError = "CaskBlobLoader::readHeader: Invalid blob size";
    // Fewer than 52 bytes, and the empty case, fail before any offset is read.
    EXPECT_EQ(loadError(Bytes(51, 0)), headerError);
    EXPECT_EQ(loadError({}), headerError);

    // The regions need 52 + 3 + 3 = 58 bytes, but only 57 are present.
    Bytes pastEnd = header(52, 3, 3);
    pastEnd.resize(57);
    EXPECT_EQ(loadError(pastEnd), headerError);

    // Each pair sums past 2^32 and would wrap to a small value in 32 bits.
    EXPECT_EQ(loadError(header(0xffffffffu, 2, 0)), headerError);
    // 0xffffffff + 0xffffffcd is 0xffffffcc in 32 bits, and adding 52 wraps to exactly 0.
    EXPECT_EQ(loadError(header(52, 0xffffffffu, 0xffffffcdu)), headerError);
    // 0x80000000 + 0x80000000 is 2^32, which wraps to 0.
    EXPECT_EQ(loadError(header(52, 0x80000000u, 0x80000000u)), headerError);

    // Exactly 52 bytes with an empty manifest passes the header and fails the parse.
    EXPECT_THAT(loadError(header(52, 0, 0)),
                ::testing::StartsWith("CaskBlobLoader::readConfigurationData: Failed to parse config data: [json."));
}

// Trailing text and comments are rejected, while surrounding whitespace is accepted. A files map
// that parses but is not an array fails only when payloads are loaded. With loadFiles false, as in
// the last check, the files map is never walked.
TEST(CaskBlobLoaderHeader, JsonPartsAreParsedStrictly) {
    using ::testing::StartsWith;
    const auto container = [](const std::string& manifest, const std::string& filesMap) {
        return MURMO::CaskWriter::assembleCask(anyUid, manifest, filesMap, {});
    };
    EXPECT_THAT(loadError(container("{} x", "[]")),
                StartsWith("CaskBlobLoader::readConfigurationData: Failed to parse config data: [json."));
    EXPECT_THAT(loadError(container("/* c */ {}", "[]")),
                StartsWith("CaskBlobLoader::readConfigurationData: Failed to parse config data: [json."));
    EXPECT_THAT(loadError(container("{}", "[")),
                StartsWith("CaskBlobLoader::readFilesMapData: Failed to parse files map data: [json."));
    EXPECT_EQ(loadError(container(" {} ", "{}")), "CaskBlobLoader::readFiles: Invalid fileMapData");
    EXPECT_EQ(loadError(container("{}", "{}"), false), "no error");
}

struct PayloadErrorCase {
    std::string name;
    std::string filesMap;
    size_t payloadBytes;
    std::string innerText;
};

class CaskBlobLoaderPayloadErrors : public ::testing::TestWithParam<PayloadErrorCase> {};

// Each payload is eight 0x11 bytes. Every failure gets the readFiles prefix in front of the inner
// text.
TEST_P(CaskBlobLoaderPayloadErrors, FailWithTheWrappedText) {
    const auto& param = GetParam();
    EXPECT_EQ(loadError(withFilesMap(param.filesMap, Bytes(param.payloadBytes, 0x11))),
              "CaskBlobLoader::readFiles: Failed to get file content: " + param.innerText);
}

const std::string payloadSizeError = "CaskBlobLoader::readFiles: Invalid blob size";

INSTANTIATE_TEST_SUITE_P(
    Cases, CaskBlobLoaderPayloadErrors,
    ::testing::Values(
        PayloadErrorCase{"SizesPastTheEnd", R"([{"fileUid": "a", "size": 4}, {"fileUid": "b", "size": 5}])", 8, payloadSizeError},
        PayloadErrorCase{"SizeMax", R"([{"fileUid": "a", "size": 4294967295}])", 8, payloadSizeError},
        PayloadErrorCase{"SizeWrapsCursor", R"([{"fileUid": "a", "size": 4}, {"fileUid": "b", "size": 4294967293}])", 8,
                         payloadSizeError},
        PayloadErrorCase{"SizeAbove32Bits", R"([{"fileUid": "a", "size": 4294967297}])", 8, payloadSizeError},
        PayloadErrorCase{"NegativeSizeWithValidLowBits", R"([{"fileUid": "a", "size": -4294967295}])", 8, payloadSizeError},
        PayloadErrorCase{"NegativeSize", R"([{"fileUid": "a", "size": -1}])", 8, payloadSizeError},
        PayloadErrorCase{"NegativeFraction", R"([{"fileUid": "a", "size": -0.5}])", 8, payloadSizeError},
        PayloadErrorCase{"HugeFloat", R"([{"fileUid": "a", "size": 1e300}])", 8, payloadSizeError},
        PayloadErrorCase{"StringSize", R"([{"fileUid": "a", "size": "4"}])", 8,
                         "[json.exception.type_error.302] type must be number, but is string"},
        PayloadErrorCase{"MissingSize", R"([{"fileUid": "a"}])", 8, "[json.exception.out_of_range.403] key 'size' not found"},
        PayloadErrorCase{"EntryNotObject", R"([7])", 8, "[json.exception.type_error.304] cannot use at() with number"},
        PayloadErrorCase{"MissingFileUid", R"([{"size": 4}])", 8, "[json.exception.out_of_range.403] key 'fileUid' not found"},
        PayloadErrorCase{"NumberFileUid", R"([{"fileUid": 3, "size": 4}])", 8,
                         "[json.exception.type_error.302] type must be string, but is number"},
        PayloadErrorCase{"EncryptedNotBoolean", R"([{"fileUid": "a", "size": 4, "encrypted": "yes"}])", 8,
                         "[json.exception.type_error.302] type must be boolean, but is string"},
        PayloadErrorCase{"EncryptedEmpty", R"([{"fileUid": "a", "size": 0, "encrypted": true}])", 8, "Invalid input argument"},
        PayloadErrorCase{"EncryptedRagged", R"([{"fileUid": "a", "size": 5, "encrypted": true}])", 8,
                         "CryptoAlgoOpenssl::decrypt: Failed to decrypt"}),
    [](const ::testing::TestParamInfo<PayloadErrorCase>& info) { return info.param.name; });

TEST(CaskBlobLoaderPayloads, WrongKeyFailsToDecrypt) {
    const Bytes enciphered = encipherUnderOtherKey(bytesOf("a model payload enciphered under another key"));
    // The entry's size is the exact ciphertext length, so only the key differs from a loadable
    // entry.
    const auto filesMap = nlohmann::json::array({{{"fileUid", "m"}, {"size", enciphered.size()}, {"encrypted", true}}});
    EXPECT_EQ(loadError(withFilesMap(filesMap.dump(), enciphered)),
              "CaskBlobLoader::readFiles: Failed to get file content: CryptoAlgoOpenssl::decrypt: Failed to decrypt");
}

// The last two bytes, "ij", are left unclaimed, and the load still succeeds. The cursor moves a,
// bcd, then ef for the repeated uid, then gh, then nothing for "empty".
TEST(CaskBlobLoaderPayloads, SizesFlagsAndRepeatedUids) {
    // "size" true reads one byte, 3.9 reads three; a repeated fileUid keeps the
    // first payload while the cursor still moves past the second.
    const std::string filesMap = R"([
        {"fileUid": "one", "size": true},
        {"fileUid": "three", "size": 3.9, "encrypted": false},
        {"fileUid": "one", "size": 2},
        {"fileUid": "last", "size": 2},
        {"fileUid": "empty", "size": 0}])";
    const Bytes container = withFilesMap(filesMap, bytesOf("abcdefghij"));
    CaskBlobLoader loader(container.data(), container.size(), true);
    EXPECT_EQ(*loader.getFileContent("one"), bytesOf("a"));
    EXPECT_EQ(*loader.getFileContent("three"), bytesOf("bcd"));
    EXPECT_EQ(*loader.getFileContent("last"), bytesOf("gh"));
    EXPECT_TRUE(loader.getFileContent("empty")->empty());
    EXPECT_THROW(loader.getFileContent("missing"), ZvoFileReadFailureException);
}

}  // namespace
