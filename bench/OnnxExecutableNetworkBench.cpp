/*
 * Times two small test models through OnnxExecutableNetwork, each built by makeRuntime from a
 * model file read with readTestModel. One is recurrent, and its state output is copied back into
 * its state input every frame. The other has an open input dimension, which is set to the
 * benchmark argument before timing starts.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "inference-engine/onnx/OnnxExecutableNetwork.h"
#include "tests/inference-engine/onnx/OnnxTestModels.h"

namespace {

using MURMO::INFER::OnnxExecutableNetwork;
using MURMO::INFER::OnnxExecutableNetworkRuntime;
using MURMO::INFER::TEST::onnxConfiguration;
using MURMO::INFER::TEST::readTestModel;

std::shared_ptr<OnnxExecutableNetworkRuntime> makeRuntime(const char* fileName) {
    return std::make_shared<OnnxExecutableNetworkRuntime>(onnxConfiguration(readTestModel(fileName)));
}

// One frame of a recurrent model as a pipeline runs it: write the input, run,
// carry the state output into the state input.
void BM_OnnxStateModelFrame(benchmark::State& state) {
    OnnxExecutableNetwork network(makeRuntime("state.ort"));
    auto* input = static_cast<float*>(network.inputs()[0].data);
    auto* stateIn = static_cast<float*>(network.inputs()[1].data);
    // The state input is zeroed once; later frames get it only from the previous output.
    std::fill(stateIn, stateIn + 4, 0.0f);
    for (auto _ : state) {
        std::fill(input, input + 4, 0.25f);
        network.infer();
        const auto* stateOut = static_cast<const float*>(network.outputs()[1].data);
        // Copying output 1 into input 1 after every run makes the next frame continue from this
        // one.
        std::copy(stateOut, stateOut + 4, stateIn);
        benchmark::DoNotOptimize(network.outputs()[0].data);
    }
}
BENCHMARK(BM_OnnxStateModelFrame);

// One run over an open-dimension input of the given length.
void BM_OnnxDynamicModelRun(benchmark::State& state) {
    OnnxExecutableNetwork network(makeRuntime("dynamic.ort"));
    // The input becomes shape {1, n} with n the argument; frames is then filled with n elements
    // once, outside the timed loop.
    network.reshapeTensor(network.inputs()[0], {1, state.range(0)});
    auto* frames = static_cast<float*>(network.inputs()[0].data);
    std::fill(frames, frames + state.range(0), 0.5f);
    for (auto _ : state) {
        network.infer();
        benchmark::DoNotOptimize(network.outputs()[0].data);
    }
    // Items are iterations times n, so the rate is elements per second; 100 runs at 48000 give 4.8
    // million items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Registers one short and one long length.
BENCHMARK(BM_OnnxDynamicModelRun)->Arg(480)->Arg(48000);

}  // namespace
