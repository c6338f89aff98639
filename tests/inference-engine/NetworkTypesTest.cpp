/*
 * Checks the text parsers for engine types and infer devices, the zero defaults of
 * ExecutableNetworkConfiguration, and the TensorInfo shape queries. Refusals are read through
 * errorText, which turns a ZvoInvalidParameterException into its message.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/ZvoException.h"
#include "inference-engine/ExecutableNetworkConfiguration.h"
#include "inference-engine/TensorInfo.h"

namespace {

using namespace MURMO::INFER;
using MURMO::COMMON::ZvoInvalidParameterException;

// Returns the message of the ZvoInvalidParameterException the call throws, or "no error" if it
// returns; any other exception propagates.
template <typename Call>
std::string errorText(Call call) {
    try {
        call();
    } catch (const ZvoInvalidParameterException& error) {
        return error.what();
    }
    return "no error";
}

TEST(NetworkConfiguration, TextFormsAreExact) {
    EXPECT_EQ(engineTypeFromString("NATIVE"), EngineType::NATIVE);
    EXPECT_EQ(engineTypeFromString("OPEN_VINO"), EngineType::OPEN_VINO);
    EXPECT_EQ(engineTypeFromString("ONNX"), EngineType::ONNX);
    EXPECT_EQ(engineTypeFromString("CORE_ML"), EngineType::CORE_ML);
    EXPECT_EQ(inferDeviceFromString("CPU"), InferDevice::CPU);
    EXPECT_EQ(inferDeviceFromString("GPU_CPU"), InferDevice::GPU_CPU);
    EXPECT_EQ(inferDeviceFromString("ALL"), InferDevice::ALL);

    // Parsing is exact: a lower-case name or a trailing space is refused, and the message echoes
    // the input unchanged, even when it is empty.
    EXPECT_EQ(errorText([] { engineTypeFromString("onnx"); }), "Unknown engine type: onnx");
    EXPECT_EQ(errorText([] { engineTypeFromString("ONNX "); }), "Unknown engine type: ONNX ");
    EXPECT_EQ(errorText([] { inferDeviceFromString("cpu"); }), "Unknown infer device: cpu");
    EXPECT_EQ(errorText([] { inferDeviceFromString(""); }), "Unknown infer device: ");
}

TEST(NetworkConfiguration, FreshRecordIsZero) {
    const ExecutableNetworkConfiguration config;
    // A value-initialised record: enums at 0, an empty uid, no model bytes and a thread count of
    // 0.
    EXPECT_EQ(static_cast<int32_t>(config.engType), 0);
    EXPECT_TRUE(config.fileUid.empty());
    EXPECT_EQ(config.modelBytes, nullptr);
    EXPECT_EQ(static_cast<int32_t>(config.device), 0);
    EXPECT_EQ(config.threadCount, 0);
}

TEST(TensorInfoQueries, ShapesAndCounts) {
    TensorInfo info{nullptr, "Input", {1, 2, 3}, TensorElementType::FLOAT32, 5};
    EXPECT_EQ(getTensorName(info), "Input");
    EXPECT_FALSE(hasDynamicDimension(info));
    // The count is the product of the shape: 1 * 2 * 3 = 6.
    EXPECT_EQ(getTensorElementCount(info), 6);

    info.shape = {};
    // An empty shape is a scalar: the empty product gives 1.
    EXPECT_EQ(getTensorElementCount(info), 1);
    EXPECT_FALSE(hasDynamicDimension(info));

    EXPECT_TRUE(hasDynamicDimension(std::vector<int64_t>{1, -1, 4}));
    // A zero dimension counts as dynamic, just like -1.
    EXPECT_TRUE(hasDynamicDimension(std::vector<int64_t>{0}));

    // (max / 2) * 3 exceeds int64, so the count is refused rather than wrapped.
    info.shape = {std::numeric_limits<int64_t>::max() / 2, 3};
    EXPECT_EQ(errorText([&] { getTensorElementCount(info); }), "getTensorElementCount: element count overflows");
}

}  // namespace
