/*
 * Builds a random separable-dense recurrent model, writes its weights as a version "0.0.7" weight
 * file, and computes its reference output frame by frame. Each map is a Pair that goes through a
 * small rank and then out again. SepDenseModel::random fills the maps and norm vectors with sizes
 * that fit step. file() stores the first factor of every Pair under keys ending in "1" and the
 * second under keys ending in "2". step updates the caller's state in place, so a test calls it
 * once per frame with the same h.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/inference-engine/gru/WeightFixture.h"

namespace MURMO::TEST::GRU {

// A map factorised into in x k and k x out, each with a bias.
struct Pair {
    Block first, second;
    std::vector<float> firstBias, secondBias;

    // Draws the weights in the order first, second, firstBias, secondBias, so a given Random
    // yields the same Pair each time.
    static Pair random(Random& random, std::size_t in, std::size_t rank, std::size_t out) {
        return {random.block(in, rank), random.block(rank, out), random.values(rank), random.values(out)};
    }

    // Applies the in x rank factor with its bias, then the rank x out factor with its bias. The
    // full map is never formed as one matrix.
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
        // Fixed ranks: 3 for the gate and 2 for reset. With S = 4 and I = 2, the gate is 6 x 3
        // then 3 x 4.
        m.gate = Pair::random(random, S + I, 3, S);
        m.reset = Pair::random(random, S + I, 2, S);
        for (std::size_t i = 0; i < blocks; ++i) {
            const std::size_t in = i == 0 ? S + I : S;
            // The linear rank grows with the block index (2, 3, 4, ...), so blocks of one model
            // have different first-factor widths.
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
        // With renamed = {{"Wlast", "Other"}}, the last matrix is stored under "Other" and no
        // "Wlast" entry exists. Keys not in the map keep their name.
        const auto name = [&](const std::string& key) {
            const auto found = renamed.find(key);
            return found == renamed.end() ? key : found->second;
        };
        Tools::WeightFileWriter file;
        file.addString("Version", "0.0.7");
        // Writes every factorised family twice: the pass with suffix "1" takes the first factors
        // and biases, and the pass with suffix "2" takes the second ones.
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
        // The norm vectors and the last layer are not factorised, so each is written once, outside
        // the suffix loop.
        file.addFloatVectors(name("BiasLinearNorm"), biasLinearNorm);
        file.addFloatVectors(name("BiasNonLinearNorm"), biasNonLinearNorm);
        file.addFloatVectors(name("GainLinearNorm"), gainLinearNorm);
        file.addFloatVectors(name("GainNonLinearNorm"), gainNonLinearNorm);
        file.addMatrix(name("Wlast"), last.rows, last.cols, last.values);
        file.addFloatVector(name("Blast"), lastBias);
        return file;
    }

    // Takes h by reference and replaces it during block 0, so the next call starts from the new
    // state.
    Vec step(Vec& h, const Vec& x) const {
        const Vec a = concat(h, x);
        const Vec z = sigmoid(gate.apply(a));
        const Vec r = sigmoid(reset.apply(a));
        // The reset gate scales the old state before block 0 sees it. The features are appended
        // unscaled.
        Vec v = concat(product(h, r), x);
        for (std::size_t i = 0; i < linear.size(); ++i) {
            const Vec n = layerNorm(nonLinear[i].apply(v), gainNonLinearNorm[i], biasNonLinearNorm[i]);
            const Vec l = layerNorm(linear[i].apply(v), gainLinearNorm[i], biasLinearNorm[i]);
            v = reluAdd(n, l);
            // Only block 0 blends into the state. Later blocks refine v from the new h and leave h
            // as it is.
            if (i == 0) {
                h = blend(z, h, v);
                v = h;
            }
        }
        return sigmoid(rowTimes(v, last, lastBias));
    }
};

}  // namespace MURMO::TEST::GRU
