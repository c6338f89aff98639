/*
 * Times MurmoBlas::matMul with a bias, in both product directions, at the two Mini network sizes.
 * Inputs are fixed random values built once, and each timed iteration writes into a preallocated
 * y.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "mlops/MurmoBlas.h"

namespace {

using MURMO::BLAS::MurmoBlas;

// Reseeding with 1 on every call means x repeats the first values of w, and bias does too.
std::vector<float> randomValues(std::size_t n) {
    std::mt19937 generator(1);
    std::uniform_real_distribution<float> distribution(-1.0f, 1.0f);
    std::vector<float> values(n);
    for (float& value : values) {
        value = distribution(generator);
    }
    return values;
}

// y = W * x with W of rows x cols (the tensor layer's direction).
void matMulMatrixVector(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    const auto cols = static_cast<std::size_t>(state.range(1));
    const auto blas = MurmoBlas::create();
    const auto w = randomValues(rows * cols);
    const auto x = randomValues(cols);
    const auto bias = randomValues(rows);
    std::vector<float> y(rows);
    for (auto _ : state) {
        // W is rows by cols, x is cols by 1, and bias and y are rows by 1, each passed as a
        // pointer followed by its row and column counts.
        blas->matMul(w.data(), rows, cols, false, x.data(), cols, 1, false, bias.data(), rows, 1, y.data(), rows, 1);
        benchmark::DoNotOptimize(y.data());
    }
}

// y = x * W with W of rows x cols (the vector layers' direction).
void matMulVectorMatrix(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    const auto cols = static_cast<std::size_t>(state.range(1));
    const auto blas = MurmoBlas::create();
    const auto w = randomValues(rows * cols);
    const auto x = randomValues(rows);
    const auto bias = randomValues(cols);
    std::vector<float> y(cols);
    for (auto _ : state) {
        // x is 1 by rows, times W of rows by cols, giving a 1 by cols result that is added to a 1
        // by cols bias.
        blas->matMul(x.data(), 1, rows, false, w.data(), rows, cols, false, bias.data(), 1, cols, y.data(), 1, cols);
        benchmark::DoNotOptimize(y.data());
    }
}

// 1175 by 1775 and 256 by 856 are S by S + 600 for the two Mini widths.
BENCHMARK(matMulMatrixVector)->Args({1175, 1775})->Args({256, 856});
BENCHMARK(matMulVectorMatrix)->Args({1175, 1775})->Args({256, 856});

}  // namespace
