/*
 * Maps a GRU network-kind code to its pair of runtime and network classes and delegates to
 * createExecNetworkAndRuntime. That call shares one runtime per model key through the NetworkCache
 * it is given. Each listed runtime class receives the weight by address, and buildRuntime builds
 * it from the weight when the class has a Weight constructor. The code normally comes from
 * weightVersionCode applied to the weight's "Version" record.
 */
#include "inference-engine/factory/GruExecutableNetworkFactory.h"

#include "common/ZvoException.h"
#include "inference-engine/factory/ExecNetworkAndRuntimeCreator.h"
#include "inference-engine/factory/GruNetworkKind.h"
#include "inference-engine/gru/GruNetworks.h"
#include "inference-engine/gru/GruModifyVadExecutableNetwork.h"

namespace MURMO::INFER {

std::shared_ptr<IExecutableNetwork> GruExecutableNetworkFactory::create(const ExecutableNetworkConfiguration& config,
                                                                        const Weight& weight, int32_t kind,
                                                                        NetworkCache& cache) {
    using namespace GRU;
    // Codes with no case throw here, including 0 for unknown versions and 2 and 5 for the
    // half-precision versions; "0.0.6_fp16" maps to 2 and so ends in the default branch.
    switch (static_cast<GruNetworkKind>(kind)) {
    case GruNetworkKind::LAYER_NORM:
        // Code 1 comes from both "0.0.6" and "VAD_0.0.2", so those two versions get the same
        // network classes.
        return createExecNetworkAndRuntime<GruLayerNormExecutableNetworkRuntime, GruLayerNormExecutableNetwork>(
            config, &weight, cache);
    case GruNetworkKind::MINI:
        return createExecNetworkAndRuntime<MINI::GruMiniExecutableNetworkRuntime, GruMiniExecutableNetwork>(
            config, &weight, cache);
    // Code 4 ("TRV_2.0.0") uses its own runtime class, separate from code 3 ("TRV_0.0.1").
    case GruNetworkKind::MINI_LORA:
        return createExecNetworkAndRuntime<MINI::GruMiniLoraExecutableNetworkRuntime, GruMiniLoraExecutableNetwork>(
            config, &weight, cache);
    case GruNetworkKind::MODIFY:
        return createExecNetworkAndRuntime<GruModifyExecutableNetworkRuntime, GruModifyExecutableNetwork>(
            config, &weight, cache);
    // Code 7 ("VAD_0.0.1") has its own pair of classes, unlike the "VAD_0.0.2" version, which maps
    // to code 1.
    case GruNetworkKind::MODIFY_VAD:
        return createExecNetworkAndRuntime<GruModifyVadExecutableNetworkRuntime, GruModifyVadExecutableNetwork>(
            config, &weight, cache);
    case GruNetworkKind::SEP_DENSE:
        return createExecNetworkAndRuntime<GruSepDenseExecutableNetworkRuntime, GruSepDenseExecutableNetwork>(
            config, &weight, cache);
    default:
        // The message is the same for every unsupported code, whatever its value.
        throw COMMON::ZvoInvalidParameterException("GruExecutableNetworkFactory::create: Unsupported GRU network type");
    }
}

}  // namespace MURMO::INFER
