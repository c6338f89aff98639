#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "inference-engine/gru/GruSepDenseExecutableNetwork.h"
#include "tests/inference-engine/gru/NetworkProtocol.h"
#include "tests/inference-engine/gru/WeightFixture.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::TEST::GRU {
namespace {

using INFER::GRU::GruSepDenseExecutableNetwork;
using INFER::GRU::GruSepDenseExecutableNetworkRuntime;

// A map factorised into in x k and k x out, each with a bias.
struct Pair {
    Block first, second;
    std::vector<float> firstBias, secondBias;

    static Pair random(Random& random, std::size_t in, std::size_t rank, std::size_t out) {
        return {random.block(in, rank), random.block(rank, out), random.values(rank), random.values(out)};
    }

    Vec apply(const Vec& x) const { return rowTimes(rowTimes(x, first, firstBias), second, secondBias); }
};

// A random separable-dense model ("0.0.7") with its reference step.
struct SepDenseModel {
    std::size_t S = 0, I = 0;
    Pair gate, reset;
    std::vector<Pair> linear, nonLinear;
    std::vector<std::vector<float>> biasLinearNorm, biasNonLinearNorm, gainLinearNorm, gainNonLinearNorm;
    Block last;
    std::vector<float> lastBias;

    static SepDenseModel random(Random& random, std::size_t S, std::size_t I, std::size_t O, std::size_t blocks) {
        SepDenseModel m;
        m.S = S, m.I = I;
        m.gate = Pair::random(random, S + I, 3, S);
        m.reset = Pair::random(random, S + I, 2, S);
        for (std::size_t i = 0; i < blocks; ++i) {
            const std::size_t in = i == 0 ? S + I : S;
            m.linear.push_back(Pair::random(random, in, 2 + i, S));
            m.nonLinear.push_back(Pair::random(random, in, 3, S));
            m.biasLinearNorm.push_back(random.values(S, 0.3F));
            m.biasNonLinearNorm.push_back(random.values(S, 0.3F));
            m.gainLinearNorm.push_back(random.values(S, 0.3F));
            m.gainNonLinearNorm.push_back(random.values(S, 0.3F));
        }
        m.last = random.block(S, O);
        m.lastBias = random.values(O);
        return m;
    }

    // The weight file; renamed maps a key to the name it is stored under instead.
    Tools::WeightFileWriter file(const std::map<std::string, std::string>& renamed = {}) const {
        const auto name = [&](const std::string& key) {
            const auto found = renamed.find(key);
            return found == renamed.end() ? key : found->second;
        };
        Tools::WeightFileWriter file;
        file.addString("Version", "0.0.7");
        for (const bool isFirst : {true, false}) {
            const std::string suffix = isFirst ? "1" : "2";
            const auto blocks = [&](const std::vector<Pair>& pairs) {
                std::vector<Block> result;
                for (const auto& pair : pairs) {
                    result.push_back(isFirst ? pair.first : pair.second);
                }
                return matricesOf(result);
            };
            const auto biases = [&](const std::vector<Pair>& pairs) {
                std::vector<std::vector<float>> result;
                for (const auto& pair : pairs) {
                    result.push_back(isFirst ? pair.firstBias : pair.secondBias);
                }
                return result;
            };
            const Block& gateBlock = isFirst ? gate.first : gate.second;
            const Block& resetBlock = isFirst ? reset.first : reset.second;
            file.addMatrices(name("WeightLinears" + suffix), blocks(linear));
            file.addFloatVectors(name("BiasLinears" + suffix), biases(linear));
            file.addMatrices(name("WeightNonLinears" + suffix), blocks(nonLinear));
            file.addFloatVectors(name("BiasNonLinears" + suffix), biases(nonLinear));
            file.addMatrix(name("WeightGRUs" + suffix), gateBlock.rows, gateBlock.cols, gateBlock.values);
            file.addFloatVector(name("BiasGRUs" + suffix), isFirst ? gate.firstBias : gate.secondBias);
            file.addMatrix(name("WeightGRU_resets" + suffix), resetBlock.rows, resetBlock.cols, resetBlock.values);
            file.addFloatVector(name("BiasGRU_resets" + suffix), isFirst ? reset.firstBias : reset.secondBias);
        }
        file.addFloatVectors(name("BiasLinearNorm"), biasLinearNorm);
        file.addFloatVectors(name("BiasNonLinearNorm"), biasNonLinearNorm);
        file.addFloatVectors(name("GainLinearNorm"), gainLinearNorm);
        file.addFloatVectors(name("GainNonLinearNorm"), gainNonLinearNorm);
        file.addMatrix(name("Wlast"), last.rows, last.cols, last.values);
        file.addFloatVector(name("Blast"), lastBias);
        return file;
    }

    Vec step(Vec& h, const Vec& x) const {
        const Vec a = concat(h, x);
        const Vec z = sigmoid(gate.apply(a));
        const Vec r = sigmoid(reset.apply(a));
        Vec v = concat(product(h, r), x);
        for (std::size_t i = 0; i < linear.size(); ++i) {
            const Vec n = layerNorm(nonLinear[i].apply(v), gainNonLinearNorm[i], biasNonLinearNorm[i]);
            const Vec l = layerNorm(linear[i].apply(v), gainLinearNorm[i], biasLinearNorm[i]);
            v = reluAdd(n, l);
            if (i == 0) {
                h = blend(z, h, v);
                v = h;
            }
        }
        return sigmoid(rowTimes(v, last, lastBias));
    }
};

TEST(GruSepDenseNetwork, StepsMatchTheReference) {
    Random random(25);
    for (const std::size_t blocks : {1, 3}) {
        const auto model = SepDenseModel::random(random, 5, 4, 3, blocks);
        const auto weight = parseWeight(model.file());
        GruSepDenseExecutableNetwork network(std::make_shared<GruSepDenseExecutableNetworkRuntime>(*weight));
        Vec h(model.S, 0.0);
        for (int step = 0; step < 8; ++step) {
            const auto x = random.values(model.I, 1.0F);
            const auto y = runFrame(network, x);
            const Vec expected = model.step(h, toDouble(x));
            ASSERT_EQ(y.size(), expected.size());
            expectNear(y.data(), expected, 2e-5, "output of step " + std::to_string(step));
            expectNear(stateOf(network), h, 2e-5, "state of step " + std::to_string(step));
        }
    }
}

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
        expectThrowExactly<std::logic_error>([&] { GruSepDenseExecutableNetworkRuntime runtime(*weight); },
                                             "ERROR DATA With Key: " + c.key + "doesn't exists");
    }
}

TEST(GruSepDenseNetwork, ModelsThatCannotRunAreRefusedAtLoadNamingTheKey) {
    Random random(27);
    const auto base = SepDenseModel::random(random, 4, 3, 2, 2);
    const struct {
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
        auto model = base;
        c.change(model);
        const auto weight = parseWeight(model.file());
        expectThrowExactly<COMMON::ZvoModelLoadingException>(
            [&] { GruSepDenseExecutableNetworkRuntime runtime(*weight); },
            "GruSepDenseExecutableNetworkRuntime::GruSepDenseExecutableNetworkRuntime: inconsistent shape of " +
                c.key);
    }
}

TEST(GruSepDenseNetwork, EmptyRuntimeIsAsserted) {
    try {
        GruSepDenseExecutableNetwork network(nullptr);
        ADD_FAILURE() << "no assertion";
    } catch (const COMMON::ZvoAssertException& error) {
        EXPECT_EQ(error.message, "GruSepDenseExecutableNetwork::GruSepDenseExecutableNetwork: runtimeNetworkPtr is nullptr");
    }
}

}  // namespace
}  // namespace MURMO::TEST::GRU
