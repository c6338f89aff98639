/*
 * Times single inference steps of two GRU networks whose weights are built in memory: the Mini
 * network at state widths 1175 and 256, and a layer-norm network shaped like the classic speech
 * detector. The builders write random tensors or matrices into a WeightFileWriter and parse the
 * bytes with Weight::create. Each network is then constructed from a runtime that wraps those
 * weights. Each timed step copies a fixed feature vector into the first input buffer and runs
 * infer.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "inference-engine/Weight.h"
#include "inference-engine/gru/GruNetworks.h"
#include "tools/WeightFileWriter.h"

namespace {

using MURMO::BLAS::Tensor;
using MURMO::Containers::Matrix;
using MURMO::INFER::Weight;
using MURMO::Tools::WeightFileWriter;

// Returns count values uniform in [-scale, scale), drawn in order from the shared engine.
std::vector<float> randomValues(std::mt19937& engine, std::size_t count, float scale) {
    std::uniform_real_distribution<float> distribution(-scale, scale);
    std::vector<float> values(count);
    std::generate(values.begin(), values.end(), [&] { return distribution(engine); });
    return values;
}

// All Mini weights and biases lie within ±0.05.
Tensor randomTensor(std::mt19937& engine, std::size_t rows, std::size_t cols) {
    return Tensor(randomValues(engine, rows * cols, 0.05F), {rows, cols});
}

Tensor randomBias(std::mt19937& engine, std::size_t count) {
    return Tensor(randomValues(engine, count, 0.05F), {count});
}

// A Mini model with head widths equal to the state length.
std::shared_ptr<Weight> miniWeight(std::size_t S, std::size_t F, std::size_t O) {
    // The fixed seed 1 makes both widths reproducible. The order of the calls below fixes which
    // values go to which tensor.
    std::mt19937 engine(1);
    WeightFileWriter file;
    file.addString("Version", "TRV_0.0.1");
    // For S = 256 and F = 600, the GRU weight is 256 by 856.
    file.addTensor("WeightGRU", randomTensor(engine, S, S + F));
    file.addTensor("BaesGRU", randomBias(engine, S));
    // The four heads map S + F to S, S to S twice, then S to O.
    file.addTensors("WeightLinear", {randomTensor(engine, S, S + F), randomTensor(engine, S, S),
                                     randomTensor(engine, S, S), randomTensor(engine, O, S)});
    file.addTensors("BaesLinear", {randomBias(engine, S), randomBias(engine, S), randomBias(engine, S),
                                   randomBias(engine, O)});
    // Parses the serialized bytes, so the network is loaded by the same parsing route a file's
    // contents would take.
    return Weight::create(file.bytes());
}

void miniStep(benchmark::State& state) {
    const auto S = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t F = 600;
    constexpr std::size_t O = 150;
    const auto weight = miniWeight(S, F, O);
    MURMO::INFER::GRU::GruMiniExecutableNetwork network(
        std::make_shared<MURMO::INFER::GRU::MINI::GruMiniExecutableNetworkRuntime>(*weight));
    std::mt19937 engine(2);
    const auto features = randomValues(engine, F, 1.0F);
    for (auto _ : state) {
        // Copying the 600 features is part of each timed step, along with infer.
        std::copy(features.begin(), features.end(), static_cast<float*>(network.inputs()[0].data));
        network.infer();
        benchmark::DoNotOptimize(network.outputs()[0].data);
    }
}
BENCHMARK(miniStep)->Arg(1175)->Arg(256)->Unit(benchmark::kNanosecond);

Matrix randomMatrix(std::mt19937& engine, std::size_t rows, std::size_t cols) {
    Matrix matrix;
    matrix.resize(rows, cols, randomValues(engine, rows * cols, 0.1F));
    return matrix;
}

// The shape of the classic pipeline's speech detector: S = 120, I = 90, three blocks, one output.
std::shared_ptr<Weight> layerNormWeight() {
    constexpr std::size_t S = 120;
    constexpr std::size_t I = 90;
    std::mt19937 engine(3);
    std::vector<Matrix> linear, nonLinear;
    std::vector<std::vector<float>> linearBias, nonLinearBias, gains, biases;
    for (std::size_t i = 0; i < 3; ++i) {
        // The first block's matrices have S + I = 210 rows and later blocks S rows, all with S
        // columns. Both the linear and non-linear sets follow this shape.
        linear.push_back(randomMatrix(engine, i == 0 ? S + I : S, S));
        nonLinear.push_back(randomMatrix(engine, i == 0 ? S + I : S, S));
        linearBias.push_back(randomValues(engine, S, 0.1F));
        nonLinearBias.push_back(randomValues(engine, S, 0.1F));
        // Norm gains of one and biases of zero make each normalization apply no extra scale or
        // shift.
        gains.push_back(std::vector<float>(S, 1.0F));
        biases.push_back(std::vector<float>(S, 0.0F));
    }
    // A fourth non-linear matrix of S by 1, with a single zero bias, gives the one output. The
    // non-linear set therefore holds four entries against three linear ones.
    nonLinear.push_back(randomMatrix(engine, S, 1));
    nonLinearBias.push_back({0.0F});
    WeightFileWriter file;
    file.addString("Version", "0.0.6");
    file.addMatrices("WeightLinear", linear);
    file.addFloatVectors("BaesLinear", linearBias);
    file.addMatrices("WeightNonLinear", nonLinear);
    file.addFloatVectors("BaesNonLinear", nonLinearBias);
    file.addMatrix("WeightGRU", randomMatrix(engine, S + I, S));
    file.addFloatVector("BaesGRU", randomValues(engine, S, 0.1F));
    file.addMatrix("WeightGRU_reset", randomMatrix(engine, S + I, S));
    file.addFloatVector("BiasGRU_reset", randomValues(engine, S, 0.1F));
    // Both norm keys receive the same vectors.
    for (const char* key : {"BiasLinearNorm", "BiasNonLinearNorm"}) {
        file.addFloatVectors(key, biases);
    }
    for (const char* key : {"GainLinearNorm", "GainNonLinearNorm"}) {
        file.addFloatVectors(key, gains);
    }
    return Weight::create(file.bytes());
}

// One frame as the frame classifier runs it: reshape, write, infer.
void layerNormStep(benchmark::State& state) {
    const auto weight = layerNormWeight();
    MURMO::INFER::GRU::GruLayerNormExecutableNetwork network(
        std::make_shared<MURMO::INFER::GRU::GruLayerNormExecutableNetworkRuntime>(*weight));
    std::mt19937 engine(4);
    const auto features = randomValues(engine, 90, 1.0F);
    for (auto _ : state) {
        // Reshaping to {1, 90} happens on every step, as the classifier does it, and is included
        // in the timing.
        network.reshapeTensor(network.inputs()[0], {1, 90});
        std::copy(features.begin(), features.end(), static_cast<float*>(network.inputs()[0].data));
        network.infer();
        benchmark::DoNotOptimize(network.outputs()[0].data);
    }
}
BENCHMARK(layerNormStep)->Unit(benchmark::kNanosecond);

}  // namespace
