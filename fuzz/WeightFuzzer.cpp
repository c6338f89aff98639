// Parses arbitrary bytes as a native weight file, then reads its version the
// way the network factory does. Only the parser's documented exceptions may
// leave it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "common/ZvoException.h"
#include "inference-engine/Weight.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace MURMO::INFER;
    const std::vector<uint8_t> blob(data, data + size);
    try {
        const auto weight = Weight::create(blob);
        if (weight) {
            static_cast<void>(weightVersionCode(getWeightVersion(*weight)));
        }
    } catch (const std::length_error&) {
    } catch (const MURMO::COMMON::ZvoException&) {
    }
    return 0;
}
