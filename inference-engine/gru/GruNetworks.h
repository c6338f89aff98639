#pragma once

#include "inference-engine/gru/GruExecutableNetworkBase.h"
#include "inference-engine/gru/GruLayerNormExecutableNetworkRuntime.h"
#include "inference-engine/gru/GruMiniNetworkBase.h"
#include "inference-engine/gru/GruMiniRuntime.h"
#include "inference-engine/gru/GruModifyExecutableNetworkRuntime.h"
#include "inference-engine/gru/GruNetwork.h"
#include "inference-engine/gru/GruSepDenseExecutableNetworkRuntime.h"

namespace MURMO::INFER::GRU {

// The networks whose kinds differ only in their runtimes. The voice-activity
// network has tensors of its own (GruModifyVadExecutableNetwork).
using GruLayerNormExecutableNetwork =
    GruNetwork<GruExecutableNetworkBase, GruLayerNormExecutableNetworkRuntime, "GruLayerNormExecutableNetwork">;
using GruModifyExecutableNetwork =
    GruNetwork<GruExecutableNetworkBase, GruModifyExecutableNetworkRuntime, "GruModifyExecutableNetwork">;
using GruSepDenseExecutableNetwork =
    GruNetwork<GruExecutableNetworkBase, GruSepDenseExecutableNetworkRuntime, "GruSepDenseExecutableNetwork">;
using GruMiniExecutableNetwork =
    GruNetwork<GruMiniNetworkBase, MINI::GruMiniExecutableNetworkRuntime, "GruMiniExecutableNetwork">;
using GruMiniLoraExecutableNetwork =
    GruNetwork<GruMiniNetworkBase, MINI::GruMiniLoraExecutableNetworkRuntime, "GruMiniLoraExecutableNetwork">;

}  // namespace MURMO::INFER::GRU
