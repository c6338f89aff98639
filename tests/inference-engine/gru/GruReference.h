/*
 * Double-precision helpers that the model headers compose into reference GRU steps for comparison
 * with the float networks. Block holds a row-major matrix, and Random draws vectors and blocks
 * from a seeded generator, so the order of draws fixes every weight and input. The helpers include
 * two matrix products with opposite layouts, element-wise activations, blending, layer
 * normalisation and an element-by-element gtest comparison. Most helpers take vectors by value or
 * const reference and return new ones.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

// Plain double-precision arithmetic for checking the GRU networks step by step.
namespace MURMO::TEST::GRU {

using Vec = std::vector<double>;

// A row-major float block, as weight files store matrices and 2-D tensors.
struct Block {
    // values holds rows * cols floats, with element (i, j) at i * cols + j.
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<float> values;
};

// A seeded mt19937, so one seed always yields the same sequence, and each call advances it.
class Random {
public:
    explicit Random(unsigned seed) : engine(seed) {}

    // Uniform in [-scale, scale); the tests pass 1.0 for inputs and keep 0.5 for weights.
    std::vector<float> values(std::size_t count, float scale = 0.5F) {
        std::uniform_real_distribution<float> distribution(-scale, scale);
        std::vector<float> result(count);
        for (auto& value : result) {
            value = distribution(engine);
        }
        return result;
    }

    Block block(std::size_t rows, std::size_t cols, float scale = 0.5F) {
        return {rows, cols, values(rows * cols, scale)};
    }

private:
    std::mt19937 engine;
};

inline Vec toDouble(const std::vector<float>& values) {
    return {values.begin(), values.end()};
}

inline Vec concat(Vec a, const Vec& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// x W + b, with W of rows = inputs and cols = outputs.
inline Vec rowTimes(const Vec& x, const Block& w, const std::vector<float>& b) {
    EXPECT_EQ(x.size(), w.rows);
    Vec y(w.cols, 0.0);
    for (std::size_t j = 0; j < w.cols; ++j) {
        double sum = b.empty() ? 0.0 : b[j];
        for (std::size_t i = 0; i < w.rows; ++i) {
            sum += x[i] * w.values[i * w.cols + j];
        }
        y[j] = sum;
    }
    return y;
}

// W x + b, with W of shape {outputs, inputs}.
inline Vec matTimes(const Block& w, const Vec& x, const std::vector<float>& b) {
    // Row i dots W's row i with x; a bias, when given, needs w.rows entries.
    EXPECT_EQ(x.size(), w.cols);
    Vec y(w.rows, 0.0);
    for (std::size_t i = 0; i < w.rows; ++i) {
        double sum = b.empty() ? 0.0 : b[i];
        for (std::size_t j = 0; j < w.cols; ++j) {
            sum += w.values[i * w.cols + j] * x[j];
        }
        y[i] = sum;
    }
    return y;
}

// Takes its argument by value and returns the transformed copy, as tanhOf and relu also do.
inline Vec sigmoid(Vec v) {
    for (auto& x : v) {
        x = 1.0 / (1.0 + std::exp(-x));
    }
    return v;
}

inline Vec tanhOf(Vec v) {
    for (auto& x : v) {
        x = std::tanh(x);
    }
    return v;
}

inline Vec relu(Vec v) {
    for (auto& x : v) {
        x = x > 0.0 ? x : 0.0;
    }
    return v;
}

// relu(n) + l
inline Vec reluAdd(const Vec& n, const Vec& l) {
    Vec out(n.size());
    for (std::size_t i = 0; i < n.size(); ++i) {
        out[i] = (n[i] > 0.0 ? n[i] : 0.0) + l[i];
    }
    return out;
}

inline Vec product(const Vec& a, const Vec& b) {
    Vec out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        out[i] = a[i] * b[i];
    }
    return out;
}

// c a + (1 - c) b
inline Vec blend(const Vec& c, const Vec& a, const Vec& b) {
    Vec out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        out[i] = c[i] * a[i] + (1.0 - c[i]) * b[i];
    }
    return out;
}

// (u - mean) / (population deviation + 1e-6) * gain + bias
inline Vec layerNorm(const Vec& u, const std::vector<float>& gain, const std::vector<float>& bias) {
    double mean = 0.0;
    for (double x : u) {
        mean += x;
    }
    mean /= static_cast<double>(u.size());
    double square = 0.0;
    for (double x : u) {
        square += (x - mean) * (x - mean);
    }
    const double deviation = std::sqrt(square / static_cast<double>(u.size())) + 1e-6;
    Vec out(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
        out[i] = (u[i] - mean) / deviation * gain[i] + bias[i];
    }
    return out;
}

// actual must hold expected.size() floats; each element fails on its own, labelled with what and
// its index.
inline void expectNear(const float* actual, const Vec& expected, double tolerance, const std::string& what) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " [" << i << "]";
    }
}

}  // namespace MURMO::TEST::GRU
