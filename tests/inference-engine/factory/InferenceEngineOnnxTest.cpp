/*
 * Loads the add.ort test model twice through the engine under one file id: each load must yield an
 * OnnxExecutableNetwork, the two must be distinct objects, and the network must report inputs.
 */
#include <gtest/gtest.h>

#include "inference-engine/onnx/OnnxExecutableNetwork.h"
#include "inference-engine/factory/InferenceEngine.h"
#include "tests/inference-engine/onnx/OnnxTestModels.h"

namespace MURMO::INFER {
namespace {

TEST(InferenceEngineOnnx, GraphRuntimeModelsLoadAsGraphRuntimeNetworks) {
    auto config =
        std::make_shared<ExecutableNetworkConfiguration>(TEST::onnxConfiguration(TEST::readTestModel("add.ort")));
    config->fileUid = "engine onnx add";
    const auto first = InferenceEngine::getInstance().loadNetwork(config);
    const auto second = InferenceEngine::getInstance().loadNetwork(config);
    EXPECT_NE(std::dynamic_pointer_cast<OnnxExecutableNetwork>(first), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<OnnxExecutableNetwork>(second), nullptr);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->inputs().empty());
}

}  // namespace
}  // namespace MURMO::INFER
