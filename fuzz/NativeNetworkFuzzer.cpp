// Builds the native network a weight file names, the way the inference
// engine does after loading it, then runs one step on zero inputs when every
// input has a fixed shape (kinds with an open "Input" take their feature
// count from the pipeline that drives them). The weight
// comes from arbitrary bytes; construction may refuse it only with the
// exceptions its runtimes name (the engine's, std::logic_error for a missing
// key, and the linear layers' assertion for a malformed matrix), and a
// network it accepts must run. The weight outlives the
// network, as the weight cache guarantees in the engine.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "inference-engine/NetworkCache.h"
#include "inference-engine/Weight.h"
#include "inference-engine/factory/GruExecutableNetworkFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace MURMO::INFER;
    const std::vector<uint8_t> blob(data, data + size);
    std::unique_ptr<Weight> weight;
    std::shared_ptr<IExecutableNetwork> network;
    try {
        weight = Weight::create(blob);
        if (!weight) {
            return 0;
        }
        const int32_t kind = weightVersionCode(getWeightVersion(*weight));
        ExecutableNetworkConfiguration config;
        config.fileUid = "fuzz";
        NetworkCache cache;
        network = GruExecutableNetworkFactory::create(config, *weight, kind, cache);
    } catch (const std::logic_error&) {
        return 0;
    } catch (const MURMO::COMMON::ZvoException&) {
        return 0;
    } catch (const MURMO::COMMON::ZvoAssertException&) {
        return 0;
    }
    const auto& inputs = network->inputs();
    if (std::any_of(inputs.begin(), inputs.end(), [](const TensorInfo& input) { return hasDynamicDimension(input); })) {
        return 0;
    }
    for (const TensorInfo& input : inputs) {
        auto* values = static_cast<float*>(input.data);
        std::fill(values, values + getTensorElementCount(input), 0.0F);
    }
    network->infer();
    return 0;
}
