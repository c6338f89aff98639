/*
 * Parses a native weight blob into a key-to-value map and maps the "Version" record to a
 * network-kind code. readWeights walks the records through one WeightInputStream, reading each key
 * length, key and type tag, then hands the value to readRecord. readRecord reads it with the
 * element readers and stores it only while the stream has not failed, so a record cut off by the
 * end of the data is dropped. Truncation moves the stream to its end, which ends the record loop.
 * getWeightVersion and weightVersionCode work on the finished map.
 */
#include "inference-engine/Weight.h"

#include <array>
#include <limits>
#include <utility>

#include "common/ZvoException.h"
#include "inference-engine/WeightElementReaders.h"
#include "inference-engine/WeightFileFormat.h"

namespace MURMO::INFER {

namespace {

// Blobs longer than INT32_MAX bytes are refused as a whole, in line with the format's limit of
// files under 2 GiB.
constexpr size_t maxWeightFileSize = std::numeric_limits<int32_t>::max();

// Reads count elements with readElement, stopping at the first one that
// leaves the stream failed. Elements are appended as they are read, so the
// memory used stays proportional to the data actually present.
template <typename Element, typename ReadElement>
std::vector<Element> readElements(WeightInputStream& stream, ReadElement readElement) {
    // A negative count throws std::length_error. The element whose read fails is still appended,
    // but store then discards the whole vector. Example: count 1000 with data for only two
    // elements ends after the third read, holding three entries, and stores nothing.
    const auto count = checkedCount(stream.readInt32(), "element count");
    std::vector<Element> elements;
    for (int32_t i = 0; i < count && !stream.failed(); ++i) {
        Element element;
        readElement(stream, element);
        elements.push_back(std::move(element));
    }
    return elements;
}

// The value is added only after a read that stayed inside the data; a failed stream returns false
// and adds nothing.
template <typename T>
bool store(Containers::ValueMap& values, const std::string& key, T&& value, const WeightInputStream& stream) {
    if (stream.failed()) {
        return false;
    }
    Containers::addValue(values, key, std::forward<T>(value), false);
    return true;
}

}  // namespace

std::unique_ptr<Weight> Weight::create(const std::vector<uint8_t>& blob) {
    auto weight = std::make_unique<Weight>();
    if (!weight->readWeights(blob, -1)) {
        return nullptr;
    }
    return weight;
}

bool Weight::readWeights(const std::vector<uint8_t>& blob, int32_t length) {
    // Both refusals clear any values from an earlier parse and set error before returning false.
    if (blob.size() > maxWeightFileSize || (length >= 0 && static_cast<size_t>(length) > blob.size())) {
        values.clear();
        error = "Corrupted weight file!";
        return false;
    }
    // create passes -1, meaning the whole blob; a 100-byte blob with length 40 parses only its
    // first 40 bytes.
    const size_t size = length < 0 ? blob.size() : static_cast<size_t>(length);
    WeightInputStream stream(blob.data(), size);
    while (!stream.atEnd()) {
        // A negative key length throws out of create. A key longer than the bytes left ends the
        // parse, keeps the earlier records and still returns true.
        const auto keyLength = static_cast<size_t>(checkedCount(stream.readInt32(), "key length"));
        if (keyLength > stream.remaining()) {
            break;
        }
        std::string key(keyLength, '\0');
        stream.readBytes(key.data(), keyLength);
        if (stream.failed()) {
            break;
        }
        // A zero key length means the record is only its 4-byte length field, so the next record
        // follows at once.
        if (keyLength == 0) {
            continue;
        }
        const uint32_t type = stream.readUint32();
        if (stream.failed()) {
            break;
        }
        // The result is ignored; a truncated value has already sent the stream to its end, so the
        // loop exits.
        readRecord(key, type, stream);
    }
    return true;
}

bool Weight::readRecord(const std::string& key, uint32_t type, WeightInputStream& stream) {
    switch (static_cast<WeightValueType>(type)) {
        case WeightValueType::Float: {
            const float value = stream.readFloat();
            return store(values, key, value, stream);
        }
        case WeightValueType::Int32: {
            const int value = stream.readInt32();
            return store(values, key, value, stream);
        }
        case WeightValueType::String: {
            std::string value;
            readString(stream, value);
            return store(values, key, std::move(value), stream);
        }
        case WeightValueType::FloatVector: {
            std::vector<float> value;
            readFloatVector(stream, value);
            return store(values, key, std::move(value), stream);
        }
        case WeightValueType::Matrix: {
            Containers::Matrix value;
            readMatrix(stream, value);
            return store(values, key, std::move(value), stream);
        }
        // The plural types reuse the single-value readers once per element through readElements.
        case WeightValueType::FloatVectors:
            return store(values, key, readElements<std::vector<float>>(stream, readFloatVector), stream);
        case WeightValueType::Matrices:
            return store(values, key, readElements<Containers::Matrix>(stream, readMatrix), stream);
        case WeightValueType::Tensor: {
            BLAS::Tensor value;
            readTensor(stream, value);
            return store(values, key, std::move(value), stream);
        }
        case WeightValueType::Tensors:
            return store(values, key, readElements<BLAS::Tensor>(stream, readTensor), stream);
    }
    // An unknown type tag returns false; no bytes past the tag have been consumed.
    return false;
}

std::string getWeightVersion(const Weight& weight) {
    // Only a string-valued "Version" record counts here.
    const auto version = Containers::getValue<std::string>(weight.values, "Version");
    if (!version) {
        throw COMMON::ZvoException("there are no Weight version in Weight ", "weight", 267, "getWeightVersion");
    }
    return *version;
}

int32_t weightVersionCode(const std::string& version) {
    // Exact, case-sensitive matches. Several versions share a code, for example "0.0.6" and
    // "VAD_0.0.2" both give 1.
    static constexpr std::array<std::pair<const char*, int32_t>, 9> versionTable{{
        {"0.0.5", 6},           // GruModify
        {"0.0.6", 1},           // GruLayerNorm
        {"VAD_0.0.2", 1},       // GruLayerNorm
        {"0.0.6_fp16", 2},      // half-precision GruLayerNorm, not supported
        {"VAD_0.0.1", 7},       // GruModifyVad
        {"TRV_0.0.1", 3},       // GruMini
        {"TRV_0.0.1_fp16", 5},  // half-precision GruMini, not supported
        {"TRV_2.0.0", 4},       // GruMiniLora
        {"0.0.7", 8},           // GruSepDense
    }};
    for (const auto& [text, code] : versionTable) {
        if (version == text) {
            return code;
        }
    }
    // Any version not in the table gives 0, including near matches such as "0.0.6 " with a
    // trailing space.
    return 0;
}

}  // namespace MURMO::INFER
