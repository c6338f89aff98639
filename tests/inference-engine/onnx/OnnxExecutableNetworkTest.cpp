/*
 * Runs OnnxExecutableNetwork on small generated models. The checks cover the tensor records it
 * exposes, how output buffers change between runs, reshaping inputs with open dimensions, the
 * exact refusal messages, and state that the caller carries between runs. It also checks that a
 * runtime's .ort and .onnx forms agree, and that two networks can share one runtime across
 * threads. Tests reach tensors only through the records from inputs() and outputs(). They hold
 * references to those records across calls, because infer and reshapeTensor change them in place.
 */
#include "inference-engine/onnx/OnnxExecutableNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "inference-engine/onnx/OnnxEnvironment.h"
#include "tests/inference-engine/onnx/OnnxTestModels.h"

namespace MURMO::INFER {
namespace {

using COMMON::ZvoInvalidParameterException;
using COMMON::ZvoModelLoadingException;
using COMMON::ZvoRuntimeErrorException;
using TEST::onnxConfiguration;
using TEST::readTestModel;

// Reads the model file again on each call, so two runtimes built here never share model bytes.
std::shared_ptr<OnnxExecutableNetworkRuntime> makeRuntime(const std::string& fileName, int32_t threadCount = 1) {
    return std::make_shared<OnnxExecutableNetworkRuntime>(onnxConfiguration(readTestModel(fileName), threadCount));
}

float* floats(const TensorInfo& tensor) {
    return static_cast<float*>(tensor.data);
}

// Copies as many floats as the record's current shape holds. A record must have data before it is
// read.
std::vector<float> read(const TensorInfo& tensor) {
    return {floats(tensor), floats(tensor) + getTensorElementCount(tensor)};
}

void write(const TensorInfo& tensor, const std::vector<float>& values) {
    // ASSERT_EQ returns from this helper on a size mismatch, so the copy never writes past the
    // tensor buffer.
    ASSERT_EQ(static_cast<int64_t>(values.size()), getTensorElementCount(tensor));
    std::copy(values.begin(), values.end(), floats(tensor));
}

// Expects `statement` to throw `Exception` (or a subclass of it) with the text `message`.
template <typename Exception, typename Statement>
void expectThrowWithMessage(Statement statement, const std::string& message) {
    // Any exception of another type escapes and fails the test as unexpected. A matching type with
    // other text fails through EXPECT_EQ.
    try {
        statement();
        ADD_FAILURE() << "nothing thrown, expected: " << message;
    } catch (const Exception& e) {
        EXPECT_EQ(e.what(), message);
    }
}

// add.ort has two fixed 1x4 inputs "a" and "b" and their sum as output. Buffers exist as soon as
// the network is built.
TEST(OnnxExecutableNetworkTest, FixedShapeModelHasEveryBufferAndRunsAtOnce) {
    OnnxExecutableNetwork network(makeRuntime("add.ort"));

    ASSERT_EQ(network.inputs().size(), 2u);
    ASSERT_EQ(network.outputs().size(), 1u);
    const std::vector<std::string> names{"a", "b", "sum"};
    const std::vector<const TensorInfo*> records{&network.inputs()[0], &network.inputs()[1], &network.outputs()[0]};
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i]->name, names[i]);
        EXPECT_NE(records[i]->data, nullptr);
        EXPECT_EQ(records[i]->shape, (std::vector<int64_t>{1, 4}));
        EXPECT_EQ(records[i]->elementType, TensorElementType::FLOAT32);
        EXPECT_EQ(records[i]->layout, 0);
    }

    write(network.inputs()[0], {1.0f, 2.0f, 3.0f, 4.0f});
    write(network.inputs()[1], {0.5f, -2.0f, 10.0f, -7.25f});
    network.infer();
    // Element by element: 1+0.5, 2-2, 3+10 and 4-7.25.
    EXPECT_EQ(read(network.outputs()[0]), (std::vector<float>{1.5f, 0.0f, 13.0f, -3.25f}));
}

// sum is a reference into the network's output record, so it shows the pointer and shape that each
// infer writes there.
TEST(OnnxExecutableNetworkTest, OutputRecordsPointAtTheNewBuffersAfterEveryInfer) {
    OnnxExecutableNetwork network(makeRuntime("add.ort"));
    const TensorInfo& sum = network.outputs()[0];
    const void* inputA = network.inputs()[0].data;
    std::vector<const void*> buffers{sum.data};
    for (int run = 0; run < 4; ++run) {
        write(network.inputs()[0], std::vector<float>(4, static_cast<float>(run)));
        write(network.inputs()[1], std::vector<float>(4, 1.0f));
        network.infer();
        // Each run must land in a buffer other than the previous one.
        EXPECT_NE(sum.data, buffers.back());
        buffers.push_back(sum.data);
        EXPECT_EQ(sum.shape, (std::vector<int64_t>{1, 4}));
        EXPECT_EQ(read(sum), std::vector<float>(4, static_cast<float>(run) + 1.0f));
    }
    // A fixed-shape output takes its two buffers made at construction in turn.
    EXPECT_EQ(buffers[2], buffers[0]);
    // After four runs the record has gone A, B, A, B, A, while input "a" keeps its one buffer.
    EXPECT_EQ(buffers[3], buffers[1]);
    EXPECT_EQ(buffers[4], buffers[0]);
    EXPECT_EQ(network.inputs()[0].data, inputA);
}

// A shape set on a fixed output holds only until the next run, which writes the model's own 1x4
// shape back.
TEST(OnnxExecutableNetworkTest, AReshapedOutputIsMadeByEveryRun) {
    OnnxExecutableNetwork network(makeRuntime("add.ort"));
    const TensorInfo& sum = network.outputs()[0];
    network.reshapeTensor(sum, {4, 1});
    EXPECT_EQ(sum.shape, (std::vector<int64_t>{4, 1}));
    write(network.inputs()[0], {1.0f, 2.0f, 3.0f, 4.0f});
    write(network.inputs()[1], std::vector<float>(4, 0.5f));
    network.infer();
    EXPECT_EQ(sum.shape, (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(read(sum), (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f}));
}

// dynamic.ort has input "frames" of shape {1, -1}. Until it is reshaped, neither it nor the output
// has a buffer, and infer refuses to run.
TEST(OnnxExecutableNetworkTest, OpenDimensionInputGetsItsBufferFromReshape) {
    OnnxExecutableNetwork network(makeRuntime("dynamic.ort"));
    const TensorInfo& frames = network.inputs()[0];
    EXPECT_EQ(frames.name, "frames");
    EXPECT_EQ(frames.shape, (std::vector<int64_t>{1, -1}));
    EXPECT_EQ(frames.data, nullptr);
    EXPECT_EQ(network.outputs()[0].data, nullptr);
    expectThrowWithMessage<ZvoInvalidParameterException>([&] { network.infer(); }, "Invalid input tensor");

    // Reshapes to 5 and then shrinks to 2, so both a first allocation and a smaller reallocation
    // are checked. With length 2 the input is -1.5, -0.5 and the expected output is -4.5, -1.5.
    for (const int64_t length : {5, 2}) {
        network.reshapeTensor(frames, {1, length});
        ASSERT_NE(frames.data, nullptr);
        EXPECT_EQ(frames.shape, (std::vector<int64_t>{1, length}));
        std::vector<float> values(static_cast<std::size_t>(length));
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = static_cast<float>(i) - 1.5f;
        }
        write(frames, values);
        network.infer();

        const TensorInfo& scaled = network.outputs()[0];
        EXPECT_EQ(scaled.shape, (std::vector<int64_t>{1, length}));
        EXPECT_EQ(scaled.elementType, TensorElementType::FLOAT32);
        std::vector<float> expected = values;
        std::transform(values.begin(), values.end(), expected.begin(), [](float v) { return v * 3.0f; });
        EXPECT_EQ(read(scaled), expected);
    }
}

// Runs once with 1, 2, 3 so the output holds 3, 6, 9. It then builds a rank-3 input that reshape
// accepts but the model does not.
TEST(OnnxExecutableNetworkTest, FailedRunThrowsTheRuntimeExceptionAndKeepsThePreviousOutputs) {
    OnnxExecutableNetwork network(makeRuntime("dynamic.ort"));
    const TensorInfo& frames = network.inputs()[0];
    network.reshapeTensor(frames, {1, 3});
    write(frames, {1.0f, 2.0f, 3.0f});
    network.infer();
    const TensorInfo& scaled = network.outputs()[0];
    const void* data = scaled.data;

    network.reshapeTensor(frames, {2, 3, 1});
    write(frames, std::vector<float>(6, 1.0f));
    EXPECT_THROW(network.infer(), Ort::Exception);
    // After the failed run the output record still points at the earlier buffer with the earlier
    // shape and values.
    EXPECT_EQ(scaled.data, data);
    EXPECT_EQ(scaled.shape, (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(read(scaled), (std::vector<float>{3.0f, 6.0f, 9.0f}));
}

// Reshaping to the shape a tensor already has does not reallocate its buffer.
TEST(OnnxExecutableNetworkTest, ReshapeToTheCurrentShapeKeepsTheBuffer) {
    OnnxExecutableNetwork network(makeRuntime("add.ort"));
    const TensorInfo& a = network.inputs()[0];
    const void* before = a.data;
    network.reshapeTensor(a, {1, 4});
    EXPECT_EQ(a.data, before);
}

// Each refused reshape must leave frames as built: no buffer and shape {1, -1}.
TEST(OnnxExecutableNetworkTest, ReshapeRefusals) {
    OnnxExecutableNetwork network(makeRuntime("dynamic.ort"));
    const TensorInfo& frames = network.inputs()[0];
    const TensorInfo copy = frames;
    const std::string badShape = "Shape values should be non negative";
    const std::string notOwn = "Tensor with name: \"frames\" isn't available for reshape";
    const struct {
        const TensorInfo* tensor;
        std::vector<int64_t> shape;
        std::string message;
    } cases[] = {
        {&frames, {1, 0}, badShape},
        {&frames, {1, -1}, badShape},
        {&frames, {-5}, badShape},
        {&copy, {1, 3}, notOwn},
    };
    for (const auto& c : cases) {
        expectThrowWithMessage<ZvoInvalidParameterException>([&] { network.reshapeTensor(*c.tensor, c.shape); },
                                                             c.message);
        EXPECT_EQ(frames.data, nullptr);
        EXPECT_EQ(frames.shape, (std::vector<int64_t>{1, -1}));
    }
}

// state.ort's reference: per element, state = 0.5 * state + input and output = 2 * state. The
// model keeps no state between runs, so the test copies state_out into state_in after each infer.
TEST(OnnxExecutableNetworkTest, RecurrentStateCarriedByTheCallerMatchesReference) {
    OnnxExecutableNetwork network(makeRuntime("state.ort"));
    ASSERT_EQ(network.inputs()[0].name, "input");
    ASSERT_EQ(network.inputs()[1].name, "state_in");
    ASSERT_EQ(network.outputs()[0].name, "output");
    ASSERT_EQ(network.outputs()[1].name, "state_out");

    // The reference runs in double and the check allows 1e-5, so float rounding over six steps
    // passes.
    std::vector<double> state(4, 0.0);
    write(network.inputs()[1], std::vector<float>(4, 0.0f));
    for (int step = 0; step < 6; ++step) {
        std::vector<float> input(4);
        for (std::size_t j = 0; j < 4; ++j) {
            input[j] = static_cast<float>(std::sin(0.7 * step + static_cast<double>(j)));
        }
        write(network.inputs()[0], input);
        network.infer();
        for (std::size_t j = 0; j < 4; ++j) {
            state[j] = 0.5 * state[j] + input[j];
            EXPECT_NEAR(floats(network.outputs()[0])[j], 2.0 * state[j], 1e-5);
        }
        write(network.inputs()[1], read(network.outputs()[1]));
    }
}

TEST(OnnxExecutableNetworkTest, ResetIsRefused) {
    OnnxExecutableNetwork network(makeRuntime("state.ort"));
    expectThrowWithMessage<ZvoRuntimeErrorException>([&] { network.reset(); },
                                                     "OnnxExecutableNetwork::reset: Not implemented");
}

// Bytes 4 to 8 of the .ort file hold the "ORTM" identifier. Both forms then get the same inputs
// and must give equal outputs.
TEST(OnnxExecutableNetworkTest, ConverterOutputIsInTheRuntimeFormatAndRunsLikeTheOnnxModel) {
    const auto ortBytes = readTestModel("state.ort");
    ASSERT_GE(ortBytes->size(), 8u);
    EXPECT_EQ(std::string(ortBytes->begin() + 4, ortBytes->begin() + 8), "ORTM");

    OnnxExecutableNetwork fromOrt(std::make_shared<OnnxExecutableNetworkRuntime>(onnxConfiguration(ortBytes)));
    OnnxExecutableNetwork fromOnnx(makeRuntime("state.onnx"));
    for (auto* network : {&fromOrt, &fromOnnx}) {
        write(network->inputs()[0], {1.0f, -2.0f, 0.25f, 8.0f});
        write(network->inputs()[1], {4.0f, 4.0f, -4.0f, 0.0f});
        network->infer();
    }
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read(fromOrt.outputs()[i]), read(fromOnnx.outputs()[i]));
    }
    // With state 4, 4, -4, 0 and input 1, -2, 0.25, 8, the new state is 3, 0, -1.75, 8, and
    // doubling it gives the values checked here.
    EXPECT_EQ(read(fromOrt.outputs()[0]), (std::vector<float>{6.0f, 0.0f, -3.5f, 16.0f}));
}

TEST(OnnxExecutableNetworkTest, ThreadCountBelowOneRunsWithOneThread) {
    // 0 and -3 are the counts below one. 2 is run the same way for comparison, and every count
    // must give the plain sum 3.
    for (const int32_t threadCount : {0, -3, 2}) {
        SCOPED_TRACE(threadCount);
        OnnxExecutableNetwork network(makeRuntime("add.ort", threadCount));
        write(network.inputs()[0], {1.0f, 1.0f, 1.0f, 1.0f});
        write(network.inputs()[1], {2.0f, 2.0f, 2.0f, 2.0f});
        network.infer();
        EXPECT_EQ(read(network.outputs()[0]), std::vector<float>(4, 3.0f));
    }
}

TEST(OnnxExecutableNetworkTest, DamagedModelBytesThrowTheRuntimeException) {
    const auto good = readTestModel("add.ort");
    std::vector<uint8_t> badIdentifier = *good;
    std::memcpy(badIdentifier.data() + 4, "XXXX", 4);
    // An empty buffer, the first half, the first 12 bytes, a wrong identifier, and 64 bytes of one
    // repeated value. Each must make the runtime constructor throw Ort::Exception.
    const std::vector<std::vector<uint8_t>> damaged{
        {},
        std::vector<uint8_t>(good->begin(), good->begin() + static_cast<std::ptrdiff_t>(good->size() / 2)),
        std::vector<uint8_t>(good->begin(), good->begin() + 12),
        badIdentifier,
        std::vector<uint8_t>(64, 0xA5),
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        const auto config = onnxConfiguration(std::make_shared<std::vector<uint8_t>>(damaged[i]));
        EXPECT_THROW(OnnxExecutableNetworkRuntime{config}, Ort::Exception);
    }
}

TEST(OnnxExecutableNetworkTest, MissingModelBytesOrRuntimeAreRefused) {
    expectThrowWithMessage<ZvoRuntimeErrorException>(
        [] { OnnxExecutableNetworkRuntime{onnxConfiguration(nullptr)}; }, "Model blob is nullptr");
    // A null runtime is caught by an assertion that throws ZvoAssertException, whose text the test
    // reads from message rather than what().
    try {
        OnnxExecutableNetwork network(nullptr);
        ADD_FAILURE() << "no assertion";
    } catch (const COMMON::ZvoAssertException& e) {
        EXPECT_EQ(e.message, "OnnxExecutableNetwork::OnnxExecutableNetwork: Invalid ONNX runtime pointer");
    }
}

TEST(OnnxExecutableNetworkTest, TensorsOutsideTheSupportedKindsAreRefusedAtConstruction) {
    // A bool input gets through the runtime but fails the element-type mapping when the network is
    // built. The mapping refuses BOOL, as checked for toTensorElementType.
    EXPECT_THROW(OnnxExecutableNetwork{makeRuntime("bool_input.ort")}, std::out_of_range);
    const struct {
        std::string fileName;
        std::string message;
    } nonTensors[] = {
        {"sequence_input.ort", "OnnxExecutableNetworkRuntime::describe: input \"tensors\" is not a tensor"},
        {"sequence_output.ort", "OnnxExecutableNetworkRuntime::describe: output \"wrapped\" is not a tensor"},
    };
    for (const auto& model : nonTensors) {
        // The runtime is built outside the lambda, so the expected exception has to come from
        // building the network.
        const auto runtime = makeRuntime(model.fileName);
        expectThrowWithMessage<ZvoModelLoadingException>([&] { OnnxExecutableNetwork{runtime}; }, model.message);
    }
}

TEST(OnnxExecutableNetworkTest, FixedShapeBuffersBeyondTheLimitAreRefusedBeforeAllocating) {
    const struct {
        std::string fileName;
        std::string message;
    } oversized[] = {
        {"huge_input.ort", "OnnxExecutableNetwork::makeTensors: tensor \"x\" takes the fixed-shape buffers above "
                           "67108864 bytes"},
        // 36 MB each: the second input passes the limit.
        {"over_budget.ort", "OnnxExecutableNetwork::makeTensors: tensor \"b\" takes the fixed-shape buffers above "
                            "67108864 bytes"},
    };
    for (const auto& model : oversized) {
        const auto runtime = makeRuntime(model.fileName);
        expectThrowWithMessage<ZvoModelLoadingException>([&] { OnnxExecutableNetwork{runtime}; }, model.message);
    }
}

// One stream's run: `steps` frames through the state model, state carried
// from outputs to inputs; returns every output frame.
std::vector<float> runStream(OnnxExecutableNetwork& network, int stream, int steps) {
    std::vector<float> outputs;
    write(network.inputs()[1], std::vector<float>(4, 0.0f));
    for (int step = 0; step < steps; ++step) {
        std::vector<float> input(4);
        for (std::size_t j = 0; j < 4; ++j) {
            input[j] = static_cast<float>(std::sin(0.37 * stream + 0.11 * step + static_cast<double>(j)));
        }
        write(network.inputs()[0], input);
        network.infer();
        const auto output = read(network.outputs()[0]);
        outputs.insert(outputs.end(), output.begin(), output.end());
        write(network.inputs()[1], read(network.outputs()[1]));
    }
    return outputs;
}

TEST(OnnxExecutableNetworkTest, TwoNetworksOfOneRuntimeRunConcurrentlyAsTheyDoOneAfterTheOther) {
    constexpr int kSteps = 400;
    const auto runtime = makeRuntime("state.ort");

    OnnxExecutableNetwork first(runtime);
    OnnxExecutableNetwork second(runtime);
    // The baseline runs each stream alone on two networks that share one runtime.
    const auto firstAlone = runStream(first, 1, kSteps);
    const auto secondAlone = runStream(second, 2, kSteps);
    // Guarantees that a swap of results between the concurrent streams would be caught.
    ASSERT_NE(firstAlone, secondAlone);

    OnnxExecutableNetwork firstAgain(runtime);
    OnnxExecutableNetwork secondAgain(runtime);
    // Fresh networks on the same runtime run both streams at once. Each must match its sequential
    // baseline bit for bit.
    auto firstTogether = std::async(std::launch::async, [&] { return runStream(firstAgain, 1, kSteps); });
    auto secondTogether = std::async(std::launch::async, [&] { return runStream(secondAgain, 2, kSteps); });
    EXPECT_EQ(firstTogether.get(), firstAlone);
    EXPECT_EQ(secondTogether.get(), secondAlone);
}

// At process exit the environment's own static share goes at some point
// among the other statics; each runtime holds a share, so the environment is
// released only after the last session, however late that one goes.
TEST(OnnxEnvironmentTest, EveryRuntimeKeepsTheEnvironmentAlive) {
    const auto environment = getOnnxEnvironment();
    const long shares = environment.use_count();
    {
        auto first = makeRuntime("add.ort");
        OnnxExecutableNetwork network(makeRuntime("add.ort"));
        // Two runtimes exist in this scope, the named one and the one the network holds, and each
        // adds one share. getOnnxEnvironment returns the same pointer again.
        EXPECT_EQ(environment.use_count(), shares + 2);
        EXPECT_EQ(getOnnxEnvironment(), environment);
    }
    EXPECT_EQ(environment.use_count(), shares);
}

}  // namespace
}  // namespace MURMO::INFER
