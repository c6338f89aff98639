/*
 * Tests loadWeight, which parses the modelBytes of an ExecutableNetworkConfiguration into a shared
 * Weight and caches it by fileUid and device for the whole process. A second load under the same
 * key returns the cached Weight without reading its bytes, while a different device or uid gets
 * its own. A load that throws leaves no entry, so a later load under that key can succeed. Two
 * threads loading a new key at once share one Weight.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <stdexcept>
#include <thread>

#include "common/ZvoException.h"
#include "inference-engine/WeightLoader.h"
#include "tools/WeightFileWriter.h"

namespace {

using namespace MURMO::INFER;
using MURMO::COMMON::ZvoModelLoadingException;
using MURMO::Tools::WeightFileWriter;

// The weight cache lives for the process: every test uses fileUids of its own.
ExecutableNetworkConfiguration configuration(const std::string& fileUid, const std::vector<uint8_t>& bytes,
                                             InferDevice device = InferDevice::CPU) {
    // Copies the bytes into a shared, const modelBytes buffer; the device defaults to CPU.
    ExecutableNetworkConfiguration config;
    config.fileUid = fileUid;
    config.device = device;
    config.modelBytes = std::make_shared<const std::vector<uint8_t>>(bytes);
    return config;
}

std::vector<uint8_t> modelFile(const std::string& version) {
    // A minimal weight file: the Version string that getWeightVersion reads, plus one float
    // vector.
    return WeightFileWriter().addString("Version", version).addFloatVector("Bias", {1.f, 2.f}).bytes();
}

TEST(LoadWeight, OneWeightPerFileUidAndDevice) {
    const auto first = loadWeight(configuration("loader-key", modelFile("0.0.6")));
    EXPECT_EQ(getWeightVersion(*first), "0.0.6");
    // The cache answers by key, whatever bytes come with it.
    EXPECT_EQ(loadWeight(configuration("loader-key", modelFile("0.0.7"))), first);
    // The same uid on another device is a separate key, so the new bytes are parsed.
    const auto otherDevice = loadWeight(configuration("loader-key", modelFile("0.0.7"), InferDevice::ALL));
    EXPECT_NE(otherDevice, first);
    EXPECT_EQ(getWeightVersion(*otherDevice), "0.0.7");
    EXPECT_NE(loadWeight(configuration("loader-other-key", modelFile("0.0.6"))), first);
}

TEST(LoadWeight, NullAndEmptyBlobs) {
    ExecutableNetworkConfiguration config;
    config.fileUid = "loader-null";
    try {
        // A configuration with no modelBytes at all is refused with ZvoModelLoadingException.
        loadWeight(config);
        FAIL() << "expected a refusal";
    } catch (const ZvoModelLoadingException& error) {
        EXPECT_STREQ(error.what(), "loadWeight(): Model blob is empty.");
    }
    // An empty but present buffer loads as a Weight with no values.
    const auto empty = loadWeight(configuration("loader-empty", {}));
    EXPECT_TRUE(empty->values.empty());
}

TEST(LoadWeight, FailedLoadsAreNotCached) {
    // A record with key "x", type 3 and a count of -1, which the parser refuses with
    // std::length_error.
    const auto broken = WeightFileWriter().appendInt32(1).appendBytes("x").appendUint32(3).appendInt32(-1).bytes();
    EXPECT_THROW(loadWeight(configuration("loader-retry", broken)), std::length_error);
    // The same uid now loads, so the failed load left nothing in the cache.
    const auto weight = loadWeight(configuration("loader-retry", modelFile("TRV_2.0.0")));
    EXPECT_EQ(getWeightVersion(*weight), "TRV_2.0.0");
}

TEST(LoadWeight, RacingFirstLoadsShareOneWeight) {
    const auto bytes = modelFile("0.0.5");
    for (int round = 0; round < 20; ++round) {
        // A fresh uid each round makes every round a first load.
        const auto config = configuration("loader-race-" + std::to_string(round), bytes);
        std::shared_ptr<Weight> seen[2];
        std::barrier start(2);
        std::thread threads[2];
        for (int i = 0; i < 2; ++i) {
            threads[i] = std::thread([&, i] {
                start.arrive_and_wait();
                seen[i] = loadWeight(config);
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        ASSERT_NE(seen[0], nullptr);
        EXPECT_EQ(seen[0], seen[1]) << round;
    }
}

}  // namespace
