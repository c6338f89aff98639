/*
 * Builds and runs the separable-dense GRU step, where each dense map is two chained linear layers
 * with their own inner width. The constructor reads both factor sets plus the shared norms, reset
 * gates and last layer. It derives the state and input lengths from "Wlast" and "WeightGRUs1", and
 * checks every factor pair against them. run joins state and input for both gates, then feeds the
 * reset-scaled state and the input through the residual blocks with each branch layer-normed.
 * Finally it squashes the last layer into output.
 */
#include "inference-engine/gru/GruSepDenseExecutableNetworkRuntime.h"

#include <algorithm>
#include <string>

#include "common/Assert.h"
#include "inference-engine/gru/LayerNorm.h"
#include "inference-engine/gru/ModelShapeCheck.h"

namespace MURMO::INFER::GRU {

using Containers::Matrix;

namespace {

constexpr const char* kWhere = "GruSepDenseExecutableNetworkRuntime::GruSepDenseExecutableNetworkRuntime";

// Width between a map's two factors: first is in x k and second k x out.
std::size_t requirePair(const Matrix& first, const Matrix& second, std::size_t in, std::size_t out,
                        const std::string& firstKey, const std::string& secondKey) {
    // The second factor's rows must equal the first's columns. For in 100 and out 64, a 100 x 32
    // first factor needs a 32 x 64 second, and 32 is returned.
    requireShape(first.rows() == in && first.cols() > 0, kWhere, firstKey);
    requireMatrix(second, first.cols(), out, kWhere, secondKey);
    return first.cols();
}

void requireBlockPairs(const std::vector<Matrix>& first, const std::vector<Matrix>& second, std::size_t blockCount,
                       std::size_t stateSize, std::size_t inputSize, const std::string& firstKey,
                       const std::string& secondKey) {
    // Only the second list's length is checked here; the first lists are sized by the
    // constructor's assertion. Block 0 reads the state plus the input, and later blocks read only
    // the state.
    requireShape(second.size() >= blockCount, kWhere, secondKey);
    for (std::size_t i = 0; i < blockCount; ++i) {
        const std::size_t rows = i == 0 ? stateSize + inputSize : stateSize;
        requirePair(first[i], second[i], rows, stateSize, keyAt(firstKey, i), keyAt(secondKey, i));
    }
}

}  // namespace

GruSepDenseExecutableNetworkRuntime::GruSepDenseExecutableNetworkRuntime(const Weight& weight) {
    readGruSepDenseWeightSet(weight, weights);
    const auto& first = weights.first;
    const auto& second = weights.second;
    const std::size_t linearCount = first.weightLinear->size();
    const std::size_t blockCount = first.weightNonLinear->size();
    // blockCount is the non-linear list's size, so the block loops index the first factor lists in
    // range. A longer linear list has its extra entries left unchecked.
    MURMO_ASSERT(blockCount != 0 && linearCount >= blockCount,
                 "GruSepDenseExecutableNetworkRuntime::GruSepDenseExecutableNetworkRuntime: wrong weights' sizes.");
    initOperators(*first.weightLinear, *first.biasLinear, linearLayers1);
    initOperators(*first.weightNonLinear, *first.biasNonLinear, nonLinearLayers1);
    updateGate1 = std::make_shared<nn::MurmoMlLinearExtLayer>(*first.weightGru, *first.biasGru);
    initOperators(*second.weightLinear, *second.biasLinear, linearLayers2);
    initOperators(*second.weightNonLinear, *second.biasNonLinear, nonLinearLayers2);
    updateGate2 = std::make_shared<nn::MurmoMlLinearExtLayer>(*second.weightGru, *second.biasGru);
    resetGate1 = std::make_shared<nn::MurmoMlLinearExtLayer>(*weights.weightGruReset1, *weights.biasGruReset1);
    resetGate2 = std::make_shared<nn::MurmoMlLinearExtLayer>(*weights.weightGruReset2, *weights.biasGruReset2);
    lastLayer = std::make_shared<nn::MurmoMlLinearExtLayer>(*weights.weightLast, *weights.biasLast);
    sigmoidLayer = std::make_shared<nn::SigmoidExt>();
    // Every other shape below is checked against this row count of "Wlast".
    stateLength = weights.weightLast->rows();

    requireShape(stateLength > 0, kWhere, "Wlast");
    const auto& gate = *first.weightGru;
    requireShape(gate.rows() > stateLength, kWhere, "WeightGRUs1");
    // The input length is what the update gate's first factor reads beyond the state; 100 rows
    // with a state of 64 leaves 36 inputs.
    const std::size_t inputLength = gate.rows() - stateLength;
    const std::size_t joined = stateLength + inputLength;
    // Both gates map the joined vector to stateLength values through an inner width of their own.
    requirePair(gate, *second.weightGru, joined, stateLength, "WeightGRUs1", "WeightGRUs2");
    requirePair(*weights.weightGruReset1, *weights.weightGruReset2, joined, stateLength, "WeightGRU_resets1",
                "WeightGRU_resets2");
    requireBlockPairs(*first.weightLinear, *second.weightLinear, blockCount, stateLength, inputLength,
                      "WeightLinears1", "WeightLinears2");
    requireBlockPairs(*first.weightNonLinear, *second.weightNonLinear, blockCount, stateLength, inputLength,
                      "WeightNonLinears1", "WeightNonLinears2");
    requireVectors(*weights.biasLinearNorm, blockCount, stateLength, kWhere, "BiasLinearNorm");
    requireVectors(*weights.biasNonLinearNorm, blockCount, stateLength, kWhere, "BiasNonLinearNorm");
    requireVectors(*weights.gainLinearNorm, blockCount, stateLength, kWhere, "GainLinearNorm");
    requireVectors(*weights.gainNonLinearNorm, blockCount, stateLength, kWhere, "GainNonLinearNorm");
    // The factors' inner widths and the last layer's outputs may exceed the joined input.
    workspaceWidth = std::max({joined, widestOutput(*first.weightLinear), widestOutput(*first.weightNonLinear),
                               gate.cols(), weights.weightGruReset1->cols(), weights.weightLast->cols()});
}

void GruSepDenseExecutableNetworkRuntime::factorised(nn::MlExtLayer& first, nn::MlExtLayer& second,
                                                     const std::vector<float>& in, std::vector<float>& scratch,
                                                     std::vector<float>& out) {
    // scratch carries the inner vector between the two factors. Callers reuse one scratch for
    // successive maps, each call finishing with it before the next begins.
    first.forward(in, scratch);
    second.forward(scratch, out);
}

void GruSepDenseExecutableNetworkRuntime::run(std::vector<float>& input, std::vector<float>& state,
                                              std::vector<float>& output, Workspace& workspace) const {
    std::vector<float>& joined = workspace.joined;
    std::vector<float>& scratch = workspace.scratch;
    // joined is built before the input buffer is rewritten below, so both gates see the original
    // state and features.
    joined.assign(state.begin(), state.end());
    joined.insert(joined.end(), input.begin(), input.end());
    MURMO_ASSERT(weights.first.weightGru->rows() == joined.size(),
                 "GruSepDenseExecutableNetworkRuntime::run: incorrect input dimensions.");
    factorised(*updateGate1, *updateGate2, joined, scratch, workspace.gate);
    sigmoidLayer->forward(workspace.gate, workspace.update);
    // Reusing workspace.gate is fine here because the update gate's sigmoid is already held in
    // workspace.update.
    factorised(*resetGate1, *resetGate2, joined, scratch, workspace.gate);
    sigmoidLayer->forward(workspace.gate, workspace.reset);

    // v = (h * r) followed by x, kept in the input buffer.
    blas->vectorMultVector(state, workspace.reset, workspace.blended);
    input.insert(input.begin(), workspace.blended.begin(), workspace.blended.end());

    runBlocks(nonLinearLayers1.size(), Blend::KeepState, input, state, workspace,
              [this](std::size_t i, const std::vector<float>& v, Workspace& work) {
                  // Each block runs its branches through the i-th factor pairs, then normalises
                  // both outputs with the i-th gains and biases, which the constructor checked to
                  // be stateLength wide.
                  factorised(*nonLinearLayers1[i], *nonLinearLayers2[i], v, work.scratch, work.nonLinear);
                  factorised(*linearLayers1[i], *linearLayers2[i], v, work.scratch, work.linear);
                  applyLayerNorm(*blas, work.linear, (*weights.gainLinearNorm)[i], (*weights.biasLinearNorm)[i],
                                 work.squares);
                  applyLayerNorm(*blas, work.nonLinear, (*weights.gainNonLinearNorm)[i],
                                 (*weights.biasNonLinearNorm)[i], work.squares);
              });
    lastLayer->forward(input, workspace.linear);
    // output receives the sigmoid of the last layer, one value per "Wlast" column.
    sigmoidLayer->forward(workspace.linear, output);
}

}  // namespace MURMO::INFER::GRU
