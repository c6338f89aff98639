/*
 * Tests the key and the store that let executable network runtimes be shared. A NetworkCacheKey
 * pairs a file uid with a device number, built directly or from an ExecutableNetworkConfiguration,
 * and hashes as FNV-1a of the uid XOR the device. NetworkCache holds at most one weak entry per
 * key. getOrInsert returns the entry already there, even an expired one, until erase removes it,
 * and two threads inserting at once receive the same runtime.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "inference-engine/NetworkCache.h"

namespace {

using namespace MURMO::INFER;

// An empty runtime; only its pointer identity is compared.
class FakeRuntime : public IExecutableNetworkRuntime {};

TEST(NetworkCacheKey, HashIsFnv1aXorDevice) {
    EXPECT_EQ(hashNetworkCacheKey({"", 0}), 0xcbf29ce484222325ull);
    EXPECT_EQ(hashNetworkCacheKey({"a", 0}), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(hashNetworkCacheKey({"foobar", 0}), 0x85944171f73967e8ull);
    // The device is XORed in after hashing: the low byte 0xe8 ^ 2 gives 0xea.
    EXPECT_EQ(hashNetworkCacheKey({"foobar", 2}), 0x85944171f73967eaull);
    // Device -1 has every bit set, so the XOR complements the hash of the empty uid.
    EXPECT_EQ(hashNetworkCacheKey({"", -1}), ~0xcbf29ce484222325ull);
    // Bytes above 0x7f enter unsigned: FNV-1a of the single byte 0xff.
    EXPECT_EQ(hashNetworkCacheKey({"\xff", 0}), 0xaf64724c8602eb6eull);
}

TEST(NetworkCacheKey, BuiltFromConfiguration) {
    ExecutableNetworkConfiguration config;
    config.fileUid = "model";
    config.device = InferDevice::ALL;
    const NetworkCacheKey key(config);
    // InferDevice::ALL enters the key as device 2.
    EXPECT_EQ(key, (NetworkCacheKey{"model", 2}));
    EXPECT_NE(key, (NetworkCacheKey{"model", 0}));
}

TEST(NetworkCache, KeepsOneEntryPerKeyWithoutOwningIt) {
    NetworkCache cache;
    const NetworkCacheKey key{"model", 0};
    EXPECT_FALSE(cache.find(key).has_value());

    auto first = std::make_shared<FakeRuntime>();
    auto second = std::make_shared<FakeRuntime>();
    // The cache hands back weak references; lock yields the runtime only while some caller still
    // owns it.
    EXPECT_EQ(cache.getOrInsert(key, first).lock(), first);
    // A second insert under the same key keeps and returns the first runtime.
    EXPECT_EQ(cache.getOrInsert(key, second).lock(), first);
    EXPECT_EQ(cache.getOrInsert({"model", 1}, second).lock(), second);
    ASSERT_TRUE(cache.find(key).has_value());
    EXPECT_EQ(cache.find(key)->lock(), first);

    // The entry expires with its runtime but stays until erased.
    first.reset();
    ASSERT_TRUE(cache.find(key).has_value());
    EXPECT_TRUE(cache.find(key)->expired());
    // An expired entry is not replaced: getOrInsert still returns it, expired.
    EXPECT_TRUE(cache.getOrInsert(key, second).expired());
    cache.erase(key);
    EXPECT_FALSE(cache.find(key).has_value());
    EXPECT_EQ(cache.getOrInsert(key, second).lock(), second);
    // Erasing a key that is absent does nothing and does not throw.
    cache.erase({"absent", 0});
}

TEST(NetworkCache, RacingInsertsAgreeOnOneRuntime) {
    NetworkCache cache;
    const NetworkCacheKey key{"raced", 0};
    auto runtimeA = std::make_shared<FakeRuntime>();
    auto runtimeB = std::make_shared<FakeRuntime>();
    std::shared_ptr<IExecutableNetworkRuntime> seenA;
    std::shared_ptr<IExecutableNetworkRuntime> seenB;
    // The barrier releases both threads together so the two inserts overlap.
    std::barrier start(2);
    std::thread threadA([&] {
        start.arrive_and_wait();
        seenA = cache.getOrInsert(key, runtimeA).lock();
    });
    std::thread threadB([&] {
        start.arrive_and_wait();
        seenB = cache.getOrInsert(key, runtimeB).lock();
    });
    threadA.join();
    threadB.join();
    ASSERT_NE(seenA, nullptr);
    // Whichever insert wins, both threads see the same runtime.
    EXPECT_EQ(seenA, seenB);
}

}  // namespace
