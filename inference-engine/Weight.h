#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ValueMap.h"
#include "inference-engine/WeightInputStream.h"

namespace MURMO::INFER {

// The parsed native weight file (format in WeightFileFormat.h): one value per
// record key. Always held through std::shared_ptr once parsed and never
// changed afterwards.
class Weight {
public:
    // A weight parsed from the whole blob, or null when the parse fails.
    // Throws std::length_error for a negative count, length, key length,
    // dimension or rank, and the Matrix and Tensor exceptions for shapes they
    // refuse.
    static std::unique_ptr<Weight> create(const std::vector<uint8_t>& blob);

    // Parses the first length bytes of blob (all of it when length is
    // negative) into values. Data that ends inside a record drops that record
    // and succeeds. Fails, clearing values and setting error, for blobs of
    // 2 GiB or more and for a length beyond the blob. Throws as create.
    bool readWeights(const std::vector<uint8_t>& blob, int32_t length);

    // Reads one value of the given type and stores it under key unless the
    // key is present. False when the type is unknown or the value runs past
    // the end of the data (nothing is stored then). Throws as create.
    bool readRecord(const std::string& key, uint32_t type, WeightInputStream& stream);

    Containers::ValueMap values;
    // "Corrupted weight file!" after a failed parse, empty otherwise.
    std::string error;
};

// The "Version" string of the weight. Throws the location form of
// ZvoException "there are no Weight version in Weight " when there is no
// "Version" string record.
std::string getWeightVersion(const Weight& weight);

// The network-kind code of a weight version; 0 for an unsupported version.
int32_t weightVersionCode(const std::string& version);

}  // namespace MURMO::INFER
