// After its first step, stepping a GRU network allocates nothing, whatever
// its kind: the runtime works in the network's own workspace, made once. The
// frame classifier steps these networks every hop of the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inference-engine/gru/GruModifyVadExecutableNetwork.h"
#include "inference-engine/gru/GruNetworks.h"
#include "tests/inference-engine/gru/BlockModels.h"
#include "tests/inference-engine/gru/MiniModels.h"
#include "tests/inference-engine/gru/SepDenseModels.h"
#include "tests/plugin-murmo-ffi/AllocationCounter.h"

namespace MURMO::TEST::GRU {
namespace {

using namespace INFER::GRU;

constexpr int kCountedSteps = 5;

template <class Network, class Runtime>
std::unique_ptr<INFER::IExecutableNetwork> networkOf(const INFER::Weight& weight) {
    return std::make_unique<Network>(std::make_shared<Runtime>(weight));
}

// The allocations of the steps after the first, each driven as its consumer
// does: reshape "Input" when the kind takes a reshape, write the features, infer.
std::size_t allocationsAfterTheFirstStep(INFER::IExecutableNetwork& network, std::size_t features, bool reshape) {
    Random random(31);
    const std::vector<float> values = random.values(features);
    const std::vector<int64_t> shape{1, static_cast<int64_t>(features)};
    const auto step = [&] {
        if (reshape) {
            network.reshapeTensor(network.inputs()[0], shape);
        }
        std::copy(values.begin(), values.end(), static_cast<float*>(network.inputs()[0].data));
        network.infer();
    };
    step();
    allocation_counter::resetCounts();
    {
        const allocation_counter::CountingScope counting;
        for (int i = 0; i < kCountedSteps; ++i) {
            step();
        }
    }
    return allocation_counter::counts().total();
}

TEST(GruStepAllocation, NoneAfterTheFirstStepInEveryKind) {
    Random random(30);
    // Outputs wider than state and input together, so that the workspace
    // must be sized by them.
    const auto layerNorm = BlockModel::cell(random, 5, 3, 12, 3, 3);
    const auto modify = BlockModel::cell(random, 4, 3, 11, 2, 3);
    const auto voiceActivity = BlockModel::voiceActivity(random, 4, 2);
    const auto sepDense = SepDenseModel::random(random, 4, 3, 10, 2);
    const auto mini = MiniModel::random(random, 6, 4, 5, 3);
    const auto miniLora = MiniLoraModel::random(random, 5, 3, 7, 4);

    // The runtimes point into the weights, which outlive them here.
    const struct {
        std::string kind;
        std::shared_ptr<INFER::Weight> weight;
        std::function<std::unique_ptr<INFER::IExecutableNetwork>(const INFER::Weight&)> make;
        std::size_t features;
        bool reshape;
    } cases[] = {
        {"layer-norm", parseWeight(layerNorm.file("0.0.6")),
         networkOf<GruLayerNormExecutableNetwork, GruLayerNormExecutableNetworkRuntime>, 3, true},
        {"modify", parseWeight(modify.file("0.0.5")),
         networkOf<GruModifyExecutableNetwork, GruModifyExecutableNetworkRuntime>, 3, true},
        {"voice-activity", parseWeight(voiceActivity.file("VAD_0.0.1")),
         networkOf<GruModifyVadExecutableNetwork, GruModifyVadExecutableNetworkRuntime>, 244, false},
        {"separable-dense", parseWeight(sepDense.file()),
         networkOf<GruSepDenseExecutableNetwork, GruSepDenseExecutableNetworkRuntime>, 3, true},
        {"mini", parseWeight(mini.file()),
         networkOf<GruMiniExecutableNetwork, MINI::GruMiniExecutableNetworkRuntime>, 4, false},
        {"mini low-rank", parseWeight(miniLora.file()),
         networkOf<GruMiniLoraExecutableNetwork, MINI::GruMiniLoraExecutableNetworkRuntime>, 3, false},
    };
    for (const auto& c : cases) {
        const auto network = c.make(*c.weight);
        EXPECT_EQ(allocationsAfterTheFirstStep(*network, c.features, c.reshape), 0U) << c.kind;
    }
}

}  // namespace
}  // namespace MURMO::TEST::GRU
