// Runs every manifest query on an arbitrary manifest. Input layout: the
// configuration name, a newline, the file name, a newline, then the manifest
// JSON. Every refusal must be a ZvoInvalidParameterException.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cask_reader/CaskConfigReader.h"
#include "common/ZvoException.h"

namespace {

// Cuts the text up to the next newline off input; all of it when there is none.
std::string_view takeLine(std::string_view& input) {
    const auto end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
}

template <typename Query>
void tolerateRefusal(Query query) {
    try {
        static_cast<void>(query());
    } catch (const MURMO::COMMON::ZvoInvalidParameterException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string configName(takeLine(input));
    const std::string fileName(takeLine(input));
    const auto manifest = nlohmann::json::parse(input, nullptr, false);
    if (manifest.is_discarded()) {
        return 0;
    }
    const MURMO::CaskReader::CaskConfigReader reader(manifest);
    tolerateRefusal([&] { return reader.getFrameProcessorConfig(); });
    tolerateRefusal([&] { return reader.getFpFileConfigByName(fileName); });
    tolerateRefusal([&] { return reader.getInferenceConfigByName(configName); });
    tolerateRefusal([&] { return reader.getInferenceFileConfigByName(configName, fileName); });
    return 0;
}
