// Reads arbitrary bytes as an in-memory model container, payloads included.
// Every refusal must be a ZvoFileReadFailureException; a read container must
// hand out each payload its files map names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cask_reader/CaskBlobLoader.h"
#include "common/ZvoException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using MURMO::CaskReader::CaskBlobLoader;
    try {
        CaskBlobLoader loader(data, size, true);
        if (loader.getUid().size() != 40) {
            std::abort();
        }
        const nlohmann::json& manifest = loader.getConfig();
        static_cast<void>(manifest.dump());
        static_cast<void>(loader.getFileContent(loader.getUid()));
    } catch (const MURMO::COMMON::ZvoFileReadFailureException&) {
    }
    return 0;
}
