/*
 * Exercises two families of layers. Tensor layers (Relu, Sigmoid, Tanh, Linear and Sequential
 * chains) take and return Tensor objects. Vector layers (MurmoMlLinearExtLayer and SigmoidExt)
 * write into a caller's std::vector. The tests pin the activation element rules, Linear's product
 * and bias, and the order in which shape checks refuse input. They also pin storage reuse when a
 * tensor is moved in or Sequential runs through prebuilt steps, and agreement between Linear and
 * the vector layer given transposed weights.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "mlops/Activations.h"
#include "mlops/Linear.h"
#include "mlops/MurmoMlLinearExtLayer.h"
#include "mlops/Sequential.h"
#include "mlops/SigmoidExt.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::nn {
namespace {

using BLAS::Tensor;
using COMMON::ZvoAssertException;
using COMMON::ZvoInvalidParameterException;
using Containers::Matrix;
using TEST::expectThrowExactly;
using Data = Tensor::DataContainerType;

// Layers that keep pointers to their weights take no temporaries.
static_assert(std::is_constructible_v<Linear, const Tensor&, const Tensor&>);
static_assert(!std::is_constructible_v<Linear, Tensor, const Tensor&>);
static_assert(!std::is_constructible_v<Linear, const Tensor&, Tensor>);
static_assert(!std::is_constructible_v<Linear, Tensor, Tensor>);
static_assert(std::is_constructible_v<MurmoMlLinearExtLayer, const Matrix&, const std::vector<float>&>);
static_assert(!std::is_constructible_v<MurmoMlLinearExtLayer, Matrix, const std::vector<float>&>);
static_assert(!std::is_constructible_v<MurmoMlLinearExtLayer, const Matrix&, std::vector<float>>);
static_assert(!std::is_constructible_v<MurmoMlLinearExtLayer, Matrix, std::vector<float>>);

// Draws uniform values in [−1, 1) in order from the caller's generator, so a fixed seed gives
// repeatable data.
std::vector<float> randomValues(std::size_t n, std::mt19937& generator) {
    std::uniform_real_distribution<float> distribution(-1.0f, 1.0f);
    std::vector<float> values(n);
    for (float& value : values) {
        value = distribution(generator);
    }
    return values;
}

TEST(ActivationLayersTest, ElementRulesOnCopiesAndInPlace) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Shape {2, 3} holds NaN, −0, −2, 0, 3 and 1.
    const Tensor input({nan, -0.0f, -2.0f, 0.0f, 3.0f, 1.0f}, {2, 3});

    const Tensor relu = Relu().forward(input);
    EXPECT_EQ(relu.getShape(), input.getShape());
    // Relu turns NaN and both zeros into 0 and keeps the shape. The signbit check shows −0 comes
    // out as +0, and the NaN still in input shows forward worked on a copy.
    EXPECT_EQ(relu.getData(), (Data{0, 0, 0, 0, 3, 1}));
    EXPECT_FALSE(std::signbit(relu.getData()[1]));
    EXPECT_TRUE(std::isnan(input.getData()[0]));

    const Tensor sigmoid = Sigmoid().forward(Tensor({0.0f, 2.0f}, {2}));
    EXPECT_EQ(sigmoid.getData()[0], 0.5f);
    // The reference is 1 / (exp(−x) + 1) in float, and EXPECT_EQ requires the same bits.
    EXPECT_EQ(sigmoid.getData()[1], 1.0f / (std::exp(-2.0f) + 1.0f));

    Tensor moved({0.0f, 0.5f}, {2});
    const float* storage = moved.getData().data();
    // Moving the tensor in lets Tanh write into its storage: the output's data pointer equals the
    // one taken before the move.
    const Tensor tanh = Tanh().forward(std::move(moved));
    EXPECT_EQ(tanh.getData().data(), storage);
    EXPECT_EQ(tanh.getData(), (Data{0.0f, std::tanh(0.5f)}));
}

TEST(LinearTest, ComputesWeightsTimesInputPlusBias) {
    // Weights are 3×4 and row-major. For input (1, 0, −1, 2), row 0 gives 1 − 3 + 8 = 6, plus bias
    // 0.5.
    const Tensor weights({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {3, 4});
    const Tensor bias({0.5f, -1, 2}, {3, 1});
    const Tensor noBias;
    Linear withBias(weights, bias);
    Linear withoutBias(weights, noBias);

    // A 1×4 input yields a 1×3 output, while a 1D input of 4 yields a 1D output of 3.
    const Tensor row = withBias.forward(Tensor({1, 0, -1, 2}, {1, 4}));
    EXPECT_EQ(row.getShape(), (Tensor::ShapeType{1, 3}));
    EXPECT_EQ(row.getData(), (Data{1 - 3 + 8 + 0.5f, 5 - 7 + 16 - 1, 9 - 11 + 24 + 2}));

    const Tensor column = withoutBias.forward(Tensor({1, 0, -1, 2}, {4}));
    EXPECT_EQ(column.getShape(), Tensor::ShapeType{3});
    // Without bias the three rows give 6, 14 and 22.
    EXPECT_EQ(column.getData(), (Data{6, 14, 22}));
}

TEST(LinearTest, RefusesShapesInCheckOrder) {
    const Tensor weights(Data(12, 1.0f), {3, 4});
    const Tensor vectorWeights(Data(4, 1.0f), {4});
    const Tensor rowBias(Data(3, 1.0f), {1, 3});
    const Tensor shortBias(Data(2, 1.0f), {2});
    const Tensor columnBias(Data(3, 1.0f), {3, 1});
    const Tensor noBias;
    // vectorWeights fails even though rowBias is also invalid, so the weights rank is checked
    // first.
    expectThrowExactly<ZvoInvalidParameterException>([&] { Linear(vectorWeights, rowBias); },
                                                     "Linear: Weights tensor must be 2D.");
    // A {1, 3} bias is 2D but not (rows, 1), so the bias form is checked before its length.
    // shortBias is 1D with 2 entries against 3 weight rows.
    expectThrowExactly<ZvoInvalidParameterException>(
        [&] { Linear(weights, rowBias); }, "Linear: Bias tensor must be either 1D or 2D with shape (row, 1).");
    expectThrowExactly<ZvoInvalidParameterException>([&] { Linear(weights, shortBias); },
                                                     "Linear: Weights and bias tensor shapes do not match.");
    EXPECT_NO_THROW(Linear(weights, columnBias));

    Linear layer(weights, noBias);
    const std::string badInput = "validateLinearInput: Invalid input shape.";
    // Shape {5} and the 3D {1, 2, 4} fail the input check. A 2×4 input passes it and is refused by
    // the Tensor constructor's data-to-shape check instead.
    expectThrowExactly<ZvoInvalidParameterException>([&] { layer.forward(Tensor(Data(5), {5})); }, badInput);
    expectThrowExactly<ZvoInvalidParameterException>([&] { layer.forward(Tensor(Data(8), {1, 2, 4})); }, badInput);
    expectThrowExactly<ZvoInvalidParameterException>(
        [&] { layer.forward(Tensor(Data(8), {2, 4})); }, "Tensor::Tensor: Tensor data doesn't correspond to it's shape.");
}

// Linear multiplies out×in weights by x, while MurmoMlLinearExtLayer takes an in×out matrix. The
// same weights are therefore stored transposed: element (o, i) of w goes to index i·out + o.
TEST(LinearTest, AgreesWithTheVectorLayerOnTransposedWeights) {
    std::mt19937 generator(3);
    constexpr std::size_t in = 23;
    constexpr std::size_t out = 17;
    const std::vector<float> w = randomValues(out * in, generator);
    const std::vector<float> b = randomValues(out, generator);
    std::vector<float> transposed(in * out);
    for (std::size_t o = 0; o < out; ++o) {
        for (std::size_t i = 0; i < in; ++i) {
            transposed[i * out + o] = w[o * in + i];
        }
    }
    const Tensor weights(Data(w), {out, in});
    const Tensor bias(Data(b), {out});
    Matrix matrix;
    matrix.resize(in, out, std::move(transposed));
    Linear linear(weights, bias);
    MurmoMlLinearExtLayer vectorLayer(matrix, b);

    for (int trial = 0; trial < 5; ++trial) {
        const std::vector<float> x = randomValues(in, generator);
        const Tensor y = linear.forward(Tensor(Data(x), {in}));
        // z starts with 5 entries of 9, so the size check shows that forward resizes the output to
        // out = 17 entries.
        std::vector<float> z(5, 9.0f);
        vectorLayer.forward(x, z);
        ASSERT_EQ(z.size(), out);
        for (std::size_t o = 0; o < out; ++o) {
            // The reference sums in double, starting from the bias.
            double expected = b[o];
            for (std::size_t i = 0; i < in; ++i) {
                expected += static_cast<double>(w[o * in + i]) * x[i];
            }
            EXPECT_NEAR(y.getData()[o], expected, 1e-5);
            EXPECT_NEAR(z[o], y.getData()[o], 1e-5);
        }
    }
}

TEST(SequentialTest, ChainsLayersAndPassesInputThroughWhenEmpty) {
    const Tensor input({-1, 2}, {2});
    // An empty chain returns its input's data unchanged.
    EXPECT_EQ(Sequential({}).forward(input).getData(), input.getData());

    const Tensor weights({1, 1, 1, -1}, {2, 2});
    const Tensor noBias;
    Sequential chain({std::make_shared<Linear>(weights, noBias), std::make_shared<Relu>()});
    // (−1, 2) through weights ((1, 1), (1, −1)) gives (1, −3), which Relu makes (1, 0). The input
    // tensor keeps its values.
    EXPECT_EQ(chain.forward(input).getData(), (Data{1, 0}));
    EXPECT_EQ(input.getData(), (Data{-1, 2}));
}

TEST(SequentialTest, StepsAgreeWithForwardAndKeepTheirStorage) {
    const Tensor weights({1, 2, -3, 0.5f, 1, -1}, {3, 2});
    const Tensor bias({0.25f, -0.5f, 1}, {3});
    Sequential chain({std::make_shared<Linear>(weights, bias), std::make_shared<Tanh>(), std::make_shared<Relu>()});
    // Each shape gets its own steps, one tensor per layer, built from a zero sample of that shape.
    for (const Tensor::ShapeType& shape : {Tensor::ShapeType{2}, Tensor::ShapeType{1, 2}}) {
        std::vector<Tensor> steps = chain.makeSteps(Tensor(Data(2), shape));
        ASSERT_EQ(steps.size(), 3u);
        const float* storage = steps.back().getData().data();
        for (const Data& x : {Data{0.5f, -1}, Data{2, 0.75f}, Data{-0.3f, 0}}) {
            const Tensor input(Data(x), shape);
            // For every input in turn, forwardThrough returns a reference to the last step and
            // writes into the storage captured before the loop. Its result matches forward in
            // shape and values.
            const Tensor& result = chain.forwardThrough(input, steps);
            EXPECT_EQ(&result, &steps.back());
            EXPECT_EQ(result.getData().data(), storage);
            EXPECT_EQ(result.getShape(), chain.forward(input).getShape());
            EXPECT_EQ(result.getData(), chain.forward(input).getData());
        }
    }
}

TEST(VectorLayersTest, LinearAssertsOnDimensionsAndResizesOutput) {
    Matrix weights;
    // A 3×2 matrix with rows (1, 2), (3, 4) and (5, 6). The bias needs one entry per column, so a
    // 1-entry bias asserts.
    weights.resize(3, 2, {1, 2, 3, 4, 5, 6});
    const std::vector<float> bias{1, -1};
    const std::vector<float> shortBias{1};
    EXPECT_THROW(MurmoMlLinearExtLayer(weights, shortBias), ZvoAssertException);

    MurmoMlLinearExtLayer layer(weights, bias);
    std::vector<float> out(5, 7.0f);
    layer.forward({1, 0, 2}, out);
    // Input (1, 0, 2) times the matrix gives (11, 14), plus bias (1, −1). The 5-entry output is
    // resized to 2.
    EXPECT_EQ(out, (std::vector<float>{1 + 10 + 1, 2 + 12 - 1}));
    // Both a short input and an empty one raise ZvoAssertException, and its message and function
    // fields are compared.
    for (const std::vector<float>& bad : {std::vector<float>{1, 2}, std::vector<float>{}}) {
        try {
            layer.forward(bad, out);
            ADD_FAILURE() << "no assertion";
        } catch (const ZvoAssertException& error) {
            EXPECT_EQ(error.message, "MurmoMlLinearExtLayer::run: incorrect input dimensions.");
            EXPECT_EQ(error.function, "forward");
        }
    }
}

TEST(VectorLayersTest, SigmoidExtInDoublePrecision) {
    SigmoidExt layer;
    std::vector<float> out;
    layer.forward({0, 1}, out);
    // The reference is computed in double and rounded to float once.
    EXPECT_EQ(out, (std::vector<float>{0.5f, static_cast<float>(1.0 / (1.0 + std::exp(-1.0)))}));
    // The empty-input refusal carries MurmoBlas::affectVectorBySigmoid's message.
    expectThrowExactly<ZvoInvalidParameterException>([&] { layer.forward({}, out); },
                                                     "MurmoBlas::affectVectorBySigmoid: empty vector.");
}

}  // namespace
}  // namespace MURMO::nn
