/*
 * Checks that building GruSepDenseExecutableNetworkRuntime from a faulty separable-dense weight
 * file throws and names the key. A missing key throws std::logic_error, and a tensor whose shape
 * cannot run throws ZvoModelLoadingException. Each case writes the model's file with one change
 * and builds only the runtime.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "common/ZvoException.h"
#include "inference-engine/gru/GruSepDenseExecutableNetworkRuntime.h"
#include "tests/inference-engine/gru/SepDenseModels.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::TEST::GRU {
namespace {

using INFER::GRU::GruSepDenseExecutableNetworkRuntime;

// renamed maps a key to the name it is written under, so the original key is absent; with two
// renames, the test expects WeightNonLinears2 to be named rather than GainLinearNorm.
TEST(GruSepDenseNetwork, EveryKeyIsRequiredAndTheFirstMissingOneIsNamed) {
    Random random(26);
    const auto model = SepDenseModel::random(random, 4, 3, 2, 2);
    const struct {
        std::map<std::string, std::string> renamed;
        std::string key;
    } cases[] = {
        {{{"Blast", "Bias"}}, "Blast"},
        {{{"BiasGRUs1", "BaesGRU1"}}, "BiasGRUs1"},
        {{{"WeightNonLinears2", "X"}, {"GainLinearNorm", "Y"}}, "WeightNonLinears2"},
    };
    for (const auto& c : cases) {
        const auto weight = parseWeight(model.file(c.renamed));
        // The whole message must match, with the key run straight into "doesn't exists".
        expectThrowExactly<std::logic_error>([&] { GruSepDenseExecutableNetworkRuntime runtime(*weight); },
                                             "ERROR DATA With Key: " + c.key + "doesn't exists");
    }
}

TEST(GruSepDenseNetwork, ModelsThatCannotRunAreRefusedAtLoadNamingTheKey) {
    Random random(27);
    const auto base = SepDenseModel::random(random, 4, 3, 2, 2);
    const struct {
        // Gains and biases are off by one entry, or the last layer, the gate's second layer, a
        // linear pair or a non-linear layer's second block is redrawn; a changed last layer and a
        // changed gate output both report WeightGRUs2.
        std::function<void(SepDenseModel&)> change;
        std::string key;
    } cases[] = {
        {[](SepDenseModel& m) { m.gainNonLinearNorm.pop_back(); }, "GainNonLinearNorm"},
        {[](SepDenseModel& m) { m.biasLinearNorm[1].push_back(0.0F); }, "BiasLinearNorm[1]"},
        // A state length (rows of the last layer) the gate does not produce.
        {[&](SepDenseModel& m) { m.last = random.block(5, 2); }, "WeightGRUs2"},
        {[&](SepDenseModel& m) { m.gate.second = random.block(3, 5), m.gate.secondBias = random.values(5); },
         "WeightGRUs2"},
        {[&](SepDenseModel& m) { m.linear[1] = Pair::random(random, 5, 2, 4); }, "WeightLinears1[1]"},
        {[&](SepDenseModel& m) { m.nonLinear[0].second = random.block(2, 4); }, "WeightNonLinears2[0]"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of base; lambdas that capture random draw their
        // tensors here, in case order.
        auto model = base;
        c.change(model);
        const auto weight = parseWeight(model.file());
        expectThrowExactly<COMMON::ZvoModelLoadingException>(
            [&] { GruSepDenseExecutableNetworkRuntime runtime(*weight); },
            "GruSepDenseExecutableNetworkRuntime::GruSepDenseExecutableNetworkRuntime: inconsistent shape of " + c.key);
    }
}

}  // namespace
}  // namespace MURMO::TEST::GRU
