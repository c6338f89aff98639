/*
 * Tests createExecNetworkAndRuntime against a NetworkCache using probe types that count, refuse or
 * pause their own construction. ProbeRuntime raises runtimesBuilt on each successful build, throws
 * when failRuntime is set and waits at buildBarrier when one is installed. ProbeNetwork keeps the
 * runtime it was handed, so tests can compare runtime pointers to see sharing. The fixture resets
 * both globals in SetUp and gives each test its own weight and cache, so counts start from zero in
 * every test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "common/Assert.h"
#include "common/ZvoException.h"
#include "inference-engine/factory/ExecNetworkAndRuntimeCreator.h"

namespace MURMO::INFER {
namespace {

// Counts only finished ProbeRuntime constructions; a refused one throws before the increment, so
// it is not counted.
std::atomic<int> runtimesBuilt{0};
std::atomic<bool> failRuntime{false};
// When set, each runtime construction waits here, so two creations overlap.
std::barrier<>* buildBarrier = nullptr;

// Counts before waiting at the barrier, so in the racing test both threads have already counted
// when they meet.
struct ProbeRuntime : IExecutableNetworkRuntime {
    explicit ProbeRuntime(const Weight&) {
        if (failRuntime) {
            throw COMMON::ZvoModelLoadingException("probe runtime refused");
        }
        ++runtimesBuilt;
        if (buildBarrier != nullptr) {
            buildBarrier->arrive_and_wait();
        }
    }
};

struct OtherRuntime : IExecutableNetworkRuntime {
    explicit OtherRuntime(const Weight&) {}
};

// A network that shows which runtime it was given.
template <class Runtime>
struct ProbeNetwork : IExecutableNetwork {
    // Refusing a null runtime makes an empty or wrongly cast runtime visible as an exception; the
    // last test depends on this.
    explicit ProbeNetwork(std::shared_ptr<Runtime> runtime) : runtime(std::move(runtime)) {
        if (!this->runtime) {
            throw COMMON::ZvoInvalidParameterException("probe network without runtime");
        }
    }
    const std::vector<TensorInfo>& inputs() override { return records; }
    const std::vector<TensorInfo>& outputs() override { return records; }
    void reshapeTensor(const TensorInfo&, const std::vector<int64_t>&) override {}
    void infer() override {}
    void reset() override {}

    std::shared_ptr<Runtime> runtime;
    std::vector<TensorInfo> records;
};

using Network = ProbeNetwork<ProbeRuntime>;

class ExecNetworkAndRuntimeCreator : public ::testing::Test {
protected:
    void SetUp() override {
        runtimesBuilt = 0;
        failRuntime = false;
    }

    // dynamic_pointer_cast gives null if the creator returns any network that is not a
    // ProbeNetwork<ProbeRuntime>.
    std::shared_ptr<Network> create(const std::string& fileUid, InferDevice device = InferDevice::CPU) {
        ExecutableNetworkConfiguration config;
        config.fileUid = fileUid;
        config.device = device;
        return std::dynamic_pointer_cast<Network>(
            createExecNetworkAndRuntime<ProbeRuntime, Network>(config, &weight, cache));
    }

    Weight weight;
    NetworkCache cache;
};

// The runtime lives only while a network holds it: after both networks go, the old pointer
// expires, the next creation builds a second runtime, and the cache entry locks to that new one.
TEST_F(ExecNetworkAndRuntimeCreator, LiveRuntimeIsSharedAndRebuiltAfterTheLastNetwork) {
    auto first = create("model");
    auto second = create("model");
    ASSERT_NE(first, second);
    EXPECT_EQ(first->runtime, second->runtime);
    EXPECT_EQ(runtimesBuilt, 1);

    const std::weak_ptr<ProbeRuntime> old = first->runtime;
    first.reset();
    second.reset();
    EXPECT_TRUE(old.expired());
    const auto third = create("model");
    EXPECT_EQ(runtimesBuilt, 2);
    EXPECT_EQ(cache.find(NetworkCacheKey("model", 0))->lock(), third->runtime);
}

// Same file with another device, and another file on the default device, each get a runtime of
// their own: three builds in all.
TEST_F(ExecNetworkAndRuntimeCreator, DevicesAndFilesKeepTheirOwnRuntimes) {
    const auto cpu = create("model");
    const auto gpu = create("model", InferDevice::GPU_CPU);
    const auto other = create("other");
    EXPECT_NE(cpu->runtime, gpu->runtime);
    EXPECT_NE(cpu->runtime, other->runtime);
    EXPECT_EQ(runtimesBuilt, 3);
}

// The two-party barrier holds each constructor until the other thread has also built, so
// runtimesBuilt is 2. Both networks must still end on one runtime, the one the cache entry locks
// to, so one of the two builds is dropped.
TEST_F(ExecNetworkAndRuntimeCreator, RacingCreationsEndOnOneRuntime) {
    std::barrier<> bothBuilding(2);
    buildBarrier = &bothBuilding;
    std::shared_ptr<Network> a, b;
    std::thread first([&] { a = create("raced"); });
    std::thread second([&] { b = create("raced"); });
    first.join();
    second.join();
    buildBarrier = nullptr;
    EXPECT_EQ(runtimesBuilt, 2) << "both threads build before either publishes";
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->runtime, b->runtime);
    EXPECT_EQ(cache.find(NetworkCacheKey("raced", 0))->lock(), a->runtime);
}

// A throwing build must leave no cache entry for the key, so a retry after clearing the flag
// builds normally.
TEST_F(ExecNetworkAndRuntimeCreator, AFailedRuntimeLeavesNoEntry) {
    failRuntime = true;
    EXPECT_THROW(create("failing"), COMMON::ZvoModelLoadingException);
    EXPECT_FALSE(cache.find(NetworkCacheKey("failing", 0)).has_value());
    failRuntime = false;
    EXPECT_NE(create("failing"), nullptr);
}

// held keeps a ProbeRuntime alive under the key. Asking for an OtherRuntime under that key hands
// the network an empty pointer, which ProbeNetwork turns into ZvoInvalidParameterException.
TEST_F(ExecNetworkAndRuntimeCreator, ARuntimeOfAnotherKindReachesTheNetworkEmpty) {
    const auto held = create("shared key");
    ExecutableNetworkConfiguration config;
    config.fileUid = "shared key";
    EXPECT_THROW((createExecNetworkAndRuntime<OtherRuntime, ProbeNetwork<OtherRuntime>>(config, &weight, cache)),
                 COMMON::ZvoInvalidParameterException);
}

}  // namespace
}  // namespace MURMO::INFER
