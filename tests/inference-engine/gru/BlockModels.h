/*
 * Builds random GRU block models of three kinds, writes them to weight files under a chosen
 * version string, and computes each kind's expected output one frame at a time. cell and
 * voiceActivity fill the fields; file serialises them with optional keys left out, so tests can
 * produce incomplete files. The step methods take the caller's state h, replace it with the new
 * state and return the frame's output, so a test that calls them in sequence follows a loaded
 * network across frames.
 */
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/inference-engine/gru/WeightFixture.h"

namespace MURMO::TEST::GRU {

// A random model of the layer-norm (kind 1), modify (kind 6) or
// voice-activity (kind 7) make, with the reference steps of the three kinds.
// Matrices are rows = inputs, cols = outputs.
struct BlockModel {
    std::size_t S = 0, I = 0;
    Block gate, resetGate;
    std::vector<float> gateBias, resetBias;
    std::vector<Block> linear, nonLinear;
    std::vector<std::vector<float>> linearBias, nonLinearBias;
    // One vector of length S per hidden block; only cell fills them, and the reset-gate branch of
    // file writes them.
    std::vector<std::vector<float>> biasLinearNorm, biasNonLinearNorm, gainLinearNorm, gainNonLinearNorm;

    // count blocks of widths (S + I) -> S for the first and S -> S after it.
    static void addBlocks(Random& random, std::vector<Block>& blocks, std::vector<std::vector<float>>& biases,
                          std::size_t count, std::size_t S, std::size_t I) {
        for (std::size_t i = 0; i < count; ++i) {
            // Only the first block reads the concatenated [h, x]; for S=4, I=3 the blocks are 7x4,
            // then 4x4.
            blocks.push_back(random.block(i == 0 ? S + I : S, S));
            biases.push_back(random.values(S));
        }
    }

    // Random values of length S, scaled by 0.3 and shifted by centre: cell centres biases at 0 and
    // gains at 1.
    static std::vector<std::vector<float>> norms(Random& random, std::size_t count, std::size_t S, float centre) {
        std::vector<std::vector<float>> result;
        for (std::size_t i = 0; i < count; ++i) {
            auto values = random.values(S, 0.3F);
            for (auto& value : values) {
                value += centre;
            }
            result.push_back(values);
        }
        return result;
    }

    // Kinds 1 and 6: linearCount linear matrices (the state length is the
    // rows of the last), blockCount + 1 non-linear ones, the last S x O.
    static BlockModel cell(Random& random, std::size_t S, std::size_t I, std::size_t O, std::size_t blockCount,
                                std::size_t linearCount) {
        BlockModel m;
        m.S = S, m.I = I;
        m.gate = random.block(S + I, S);
        m.gateBias = random.values(S);
        m.resetGate = random.block(S + I, S);
        m.resetBias = random.values(S);
        addBlocks(random, m.linear, m.linearBias, linearCount, S, I);
        addBlocks(random, m.nonLinear, m.nonLinearBias, blockCount, S, I);
        m.nonLinear.push_back(random.block(blockCount == 0 ? S + I : S, O));
        m.nonLinearBias.push_back(random.values(O));
        m.biasLinearNorm = norms(random, blockCount, S, 0.0F);
        m.biasNonLinearNorm = norms(random, blockCount, S, 0.0F);
        m.gainLinearNorm = norms(random, blockCount, S, 1.0F);
        m.gainNonLinearNorm = norms(random, blockCount, S, 1.0F);
        return m;
    }

    // Kind 7: blockCount blocks over 244 features and a last linear S x 1 score.
    static BlockModel voiceActivity(Random& random, std::size_t S, std::size_t blockCount) {
        BlockModel m;
        m.S = S, m.I = 244;
        // No reset gate is set, so resetGate.rows stays 0 and file leaves out the reset and norm
        // keys for this kind.
        m.gate = random.block(S + m.I, S, 0.1F);
        m.gateBias = random.values(S);
        addBlocks(random, m.linear, m.linearBias, blockCount, S, m.I);
        addBlocks(random, m.nonLinear, m.nonLinearBias, blockCount, S, m.I);
        // The score block is appended to linear, so linear has blockCount + 1 entries and
        // nonLinear has blockCount; voiceActivityStep loops to linear.size() - 1 for this reason.
        m.linear.push_back(random.block(S, 1));
        m.linearBias.push_back(random.values(1));
        return m;
    }

    // Each key is written only if it is absent from skip; the write lambda receives the key, so
    // one helper covers every entry.
    Tools::WeightFileWriter file(const std::string& version, const std::set<std::string>& skip = {}) const {
        Tools::WeightFileWriter file;
        file.addString("Version", version);
        const auto add = [&](const std::string& key, auto write) {
            if (!skip.contains(key)) {
                write(key);
            }
        };
        add("WeightLinear", [&](const std::string& key) { file.addMatrices(key, matricesOf(linear)); });
        add("BaesLinear", [&](const std::string& key) { file.addFloatVectors(key, linearBias); });
        add("WeightNonLinear", [&](const std::string& key) { file.addMatrices(key, matricesOf(nonLinear)); });
        add("BaesNonLinear", [&](const std::string& key) { file.addFloatVectors(key, nonLinearBias); });
        add("WeightGRU", [&](const std::string& key) { file.addMatrix(key, gate.rows, gate.cols, gate.values); });
        add("BaesGRU", [&](const std::string& key) { file.addFloatVector(key, gateBias); });
        // Reset-gate and norm entries are written only for models with a reset gate, that is,
        // those built by cell.
        if (resetGate.rows != 0) {
            add("WeightGRU_reset",
                [&](const std::string& key) { file.addMatrix(key, resetGate.rows, resetGate.cols, resetGate.values); });
            add("BiasGRU_reset", [&](const std::string& key) { file.addFloatVector(key, resetBias); });
            add("BiasLinearNorm", [&](const std::string& key) { file.addFloatVectors(key, biasLinearNorm); });
            add("BiasNonLinearNorm", [&](const std::string& key) { file.addFloatVectors(key, biasNonLinearNorm); });
            add("GainLinearNorm", [&](const std::string& key) { file.addFloatVectors(key, gainLinearNorm); });
            add("GainNonLinearNorm", [&](const std::string& key) { file.addFloatVectors(key, gainNonLinearNorm); });
        }
        return file;
    }

    // Applies block i and its bias to v with rowTimes.
    Vec branch(const std::vector<Block>& blocks, const std::vector<std::vector<float>>& biases, std::size_t i,
               const Vec& v) const {
        return rowTimes(v, blocks[i], biases[i]);
    }

    // Kind 1: z weighs the old state; blocks are layer-normed; v restarts from h'.
    Vec layerNormStep(Vec& h, const Vec& x) const {
        // The gates read [h, x], but the block input scales h by the reset gate r first.
        const Vec a = concat(h, x);
        const Vec z = sigmoid(rowTimes(a, gate, gateBias));
        const Vec r = sigmoid(rowTimes(a, resetGate, resetBias));
        Vec v = concat(product(h, r), x);
        // Both branches of each hidden block are layer-normed with their own gain and bias before
        // reluAdd. The state changes only after block 0, and later blocks read the new state
        // rather than the block output.
        for (std::size_t i = 0; i + 1 < nonLinear.size(); ++i) {
            const Vec n = layerNorm(branch(nonLinear, nonLinearBias, i, v), gainNonLinearNorm[i], biasNonLinearNorm[i]);
            const Vec l = layerNorm(branch(linear, linearBias, i, v), gainLinearNorm[i], biasLinearNorm[i]);
            v = reluAdd(n, l);
            if (i == 0) {
                h = blend(z, h, v);
                v = h;
            }
        }
        return sigmoid(branch(nonLinear, nonLinearBias, nonLinear.size() - 1, v));
    }

    // Kind 6: z weighs the candidate; the later blocks continue from v.
    Vec modifyStep(Vec& h, const Vec& x) const {
        Vec v = concat(h, x);
        // No reset gate or norms are used; the gate reads [h, x] and the blocks run on raw
        // branches.
        const Vec z = sigmoid(rowTimes(v, gate, gateBias));
        for (std::size_t i = 0; i + 1 < nonLinear.size(); ++i) {
            v = reluAdd(branch(nonLinear, nonLinearBias, i, v), branch(linear, linearBias, i, v));
            if (i == 0) {
                // blend takes its arguments in the opposite order from layerNormStep, and v keeps
                // the block output instead of restarting from h.
                h = blend(z, v, h);
            }
        }
        return sigmoid(branch(nonLinear, nonLinearBias, nonLinear.size() - 1, v));
    }

    // Kind 7: as kind 6 over the linear count, with a raw last linear score.
    Vec voiceActivityStep(Vec& h, const Vec& x) const {
        Vec v = concat(h, x);
        const Vec z = sigmoid(rowTimes(v, gate, gateBias));
        // The bound uses linear, whose last entry is the score block; the result skips the
        // sigmoid, so it is a raw score.
        for (std::size_t i = 0; i + 1 < linear.size(); ++i) {
            v = reluAdd(branch(nonLinear, nonLinearBias, i, v), branch(linear, linearBias, i, v));
            if (i == 0) {
                h = blend(z, v, h);
            }
        }
        return branch(linear, linearBias, linear.size() - 1, v);
    }
};

}  // namespace MURMO::TEST::GRU
