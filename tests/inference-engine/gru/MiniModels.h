/*
 * Two reference GRU models for the mini networks, each drawn by random(), written by file() as a
 * weight file with a version string, and stepped in double precision by step(). A step computes a
 * gate z from the old state and the features, keeps (1 - z) of the old state, and builds a tanh
 * candidate g from the kept state and the features. The new state is z g plus the kept part, and a
 * three-layer head on g gives sigmoid outputs. MiniLoraModel replaces each full map with a
 * bias-free low-rank projection followed by a full layer.
 */
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/inference-engine/gru/WeightFixture.h"

namespace MURMO::TEST::GRU {

// A random GruMini model ("TRV_0.0.1") with its reference step. Tensors are
// {outputs, inputs}; the head's second width equals the state length.
struct MiniModel {
    // S is the state length, F the feature count, H1 the first head layer's width and O the output
    // count, as random() shapes the blocks.
    std::size_t S = 0, F = 0, H1 = 0, O = 0;
    Block gate, candidate, head1, head2, head3;
    std::vector<float> gateBias, candidateBias, bias1, bias2, bias3;

    static MiniModel random(Random& random, std::size_t S, std::size_t F, std::size_t H1, std::size_t O) {
        MiniModel m;
        m.S = S, m.F = F, m.H1 = H1, m.O = O;
        // Draw order is fixed: moving one line changes every later tensor for the same seed.
        m.gate = random.block(S, S + F);
        m.gateBias = random.values(S);
        m.candidate = random.block(S, S + F);
        m.candidateBias = random.values(S);
        m.head1 = random.block(H1, S);
        m.bias1 = random.values(H1);
        m.head2 = random.block(S, H1);
        m.bias2 = random.values(S);
        m.head3 = random.block(O, S);
        m.bias3 = random.values(O);
        return m;
    }

    // The weight file, leaving out the keys in skip.
    Tools::WeightFileWriter file(const std::set<std::string>& skip = {}) const {
        // Any key in skip, given as written (such as "BaesGRU"), is left out so loading can be
        // tested without it.
        Tools::WeightFileWriter file;
        file.addString("Version", "TRV_0.0.1");
        if (!skip.contains("WeightGRU")) {
            file.addTensor("WeightGRU", tensorOf(gate));
        }
        if (!skip.contains("BaesGRU")) {
            file.addTensor("BaesGRU", tensorOf(gateBias));
        }
        if (!skip.contains("WeightLinear")) {
            // The candidate and the three head layers go under one key in that order, and their
            // biases follow in the same order under "BaesLinear".
            file.addTensors("WeightLinear", {tensorOf(candidate), tensorOf(head1), tensorOf(head2), tensorOf(head3)});
        }
        if (!skip.contains("BaesLinear")) {
            file.addTensors("BaesLinear",
                            {tensorOf(candidateBias), tensorOf(bias1), tensorOf(bias2), tensorOf(bias3)});
        }
        return file;
    }

    // One step from state h (updated) on features f; returns the outputs.
    Vec step(Vec& h, const Vec& f) const {
        // The gate reads the old state and the features, S + F values, and gives each z in (0, 1).
        const Vec z = sigmoid(matTimes(gate, concat(h, f), gateBias));
        // kept is the part of the old state the gate leaves; it both feeds the candidate and is
        // added back into the new state.
        Vec kept(S);
        for (std::size_t i = 0; i < S; ++i) {
            kept[i] = (1.0 - z[i]) * h[i];
        }
        // The candidate reads kept, not h.
        const Vec g = tanhOf(matTimes(candidate, concat(kept, f), candidateBias));
        for (std::size_t i = 0; i < S; ++i) {
            // For z = 0.5, g = 0.2 and h = 0.6, the new state is 0.1 + 0.3 = 0.4.
            h[i] = z[i] * g[i] + kept[i];
        }
        // The head reads g rather than the new state, and the final sigmoid keeps every output in
        // (0, 1).
        return sigmoid(matTimes(head3, relu(matTimes(head2, relu(matTimes(head1, g, bias1)), bias2)), bias3));
    }
};

// A random GruMiniLora model ("TRV_2.0.0"): every map is a bias-free
// projection of rank R followed by a full layer.
struct MiniLoraModel {
    std::size_t S = 0, F = 0, H1 = 0, O = 0;
    // gru[0] projects the S + F inputs to two values, and gru[1] maps them to S.
    std::vector<Block> gru;      // projection, weights
    std::vector<Block> learner;  // candidate pair, then three head pairs
    std::vector<float> gruBias;
    std::vector<std::vector<float>> learnerBias;

    static MiniLoraModel random(Random& random, std::size_t S, std::size_t F, std::size_t H1, std::size_t O) {
        MiniLoraModel m;
        m.S = S, m.F = F, m.H1 = H1, m.O = O;
        const std::size_t I = S + F;
        m.gru = {random.block(2, I), random.block(S, 2)};
        m.gruBias = random.values(S);
        // One pair for the candidate and one for each of the three head layers, with ranks 2, 3, 4
        // and 5 in that order; each pair is a rank × in projection, then an out × rank block with
        // a bias of out values.
        const std::size_t widths[][2] = {{I, S}, {S, H1}, {H1, S}, {S, O}};
        std::size_t rank = 2;
        for (const auto& [in, out] : widths) {
            m.learner.push_back(random.block(rank, in));
            m.learner.push_back(random.block(out, rank));
            m.learnerBias.push_back(random.values(out));
            ++rank;
        }
        return m;
    }

    Tools::WeightFileWriter file() const {
        std::vector<BLAS::Tensor> gruTensors, learnerTensors, learnerBiases;
        for (const auto& block : gru) {
            gruTensors.push_back(tensorOf(block));
        }
        for (const auto& block : learner) {
            learnerTensors.push_back(tensorOf(block));
        }
        for (const auto& bias : learnerBias) {
            learnerBiases.push_back(tensorOf(bias));
        }
        // The keys go in a different order from MiniModel's file, and the gate bias is a
        // one-tensor list under "BaesGRU".
        Tools::WeightFileWriter file;
        file.addString("Version", "TRV_2.0.0");
        file.addTensors("WeightLinear", learnerTensors);
        file.addTensors("BaesLinear", learnerBiases);
        file.addTensors("WeightGRU", gruTensors);
        file.addTensors("BaesGRU", {tensorOf(gruBias)});
        return file;
    }

    Vec pair(std::size_t index, const Vec& x) const {
        // Index 0 is the candidate and 1 to 3 are the heads; index 2, for example, applies
        // learner[4] (4 × H1) and then learner[5] (S × 4) plus learnerBias[2]. Only the second map
        // has a bias.
        return matTimes(learner[2 * index + 1], matTimes(learner[2 * index], x, {}), learnerBias[index]);
    }

    Vec step(Vec& h, const Vec& f) const {
        // The same gate as MiniModel's, but through the rank-2 projection, which has no bias.
        const Vec z = sigmoid(matTimes(gru[1], matTimes(gru[0], concat(h, f), {}), gruBias));
        Vec kept(S);
        for (std::size_t i = 0; i < S; ++i) {
            kept[i] = (1.0 - z[i]) * h[i];
        }
        const Vec g = tanhOf(pair(0, concat(kept, f)));
        for (std::size_t i = 0; i < S; ++i) {
            h[i] = z[i] * g[i] + kept[i];
        }
        // Head pairs 1, 2 and 3 run on g, with relu between them and a sigmoid last.
        return sigmoid(pair(3, relu(pair(2, relu(pair(1, g))))));
    }
};

}  // namespace MURMO::TEST::GRU
