#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace MURMO::CaskReader {

// Payload bytes as handed out by a container reader: shared by every caller
// and never changed after the container was read.
using FileContent = std::shared_ptr<const std::vector<uint8_t>>;

// A read model container.
class IBlobLoader {
public:
    virtual ~IBlobLoader() = default;

    // The payload stored under fileUid; throws ZvoFileReadFailureException
    // when there is none.
    virtual FileContent getFileContent(const std::string& fileUid) = 0;

    // The 40-character container identifier.
    virtual const std::string& getUid() = 0;

    // The parsed manifest.
    virtual const nlohmann::json& getConfig() = 0;
};

}  // namespace MURMO::CaskReader
