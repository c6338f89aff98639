/*
 * Exercises ValueMap through the free functions addValue and getValue. Values live behind
 * shared_ptr under string keys. A lookup returns null for a missing key or for any type other than
 * the stored one, and a returned pointer keeps its value alive after the map is destroyed.
 */
#include "common/ValueMap.h"

#include <gtest/gtest.h>

namespace MURMO::Containers {
namespace {

TEST(ValueMapTest, FirstValueWinsUnlessOverwriteIsAsked) {
    ValueMap map;
    const std::shared_ptr<int> first = addValue(map, "k", 1, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, 1);

    // addValue returns the new pointer only when it inserts a fresh key; both a refused duplicate
    // and an overwrite return null.
    EXPECT_EQ(addValue(map, "k", 2, false), nullptr);
    EXPECT_EQ(*getValue<int>(map, "k"), 1);

    EXPECT_EQ(addValue(map, "k", 3, true), nullptr);
    EXPECT_EQ(*getValue<int>(map, "k"), 3);
    // The overwrite replaces the map's pointer, not the pointee, so the earlier shared_ptr still
    // reads 1.
    EXPECT_EQ(*first, 1);
}

TEST(ValueMapTest, LookupTestsTheStoredType) {
    ValueMap map;
    addValue(map, "int", 5, false);
    Matrix matrix;
    matrix.resize(1, 2, {1, 2});
    addValue(map, "matrix", std::move(matrix), false);

    EXPECT_EQ(getValue<float>(map, "int"), nullptr);
    EXPECT_EQ(getValue<std::vector<float>>(map, "matrix"), nullptr);
    EXPECT_EQ(getValue<int>(map, "missing"), nullptr);
    ASSERT_NE(getValue<Matrix>(map, "matrix"), nullptr);
    EXPECT_EQ(getValue<Matrix>(map, "matrix")->cols(), 2u);
}

TEST(ValueMapTest, LvaluesAreCopiedAndRvaluesMoved) {
    ValueMap map;
    const std::string version = "0.0.7";
    addValue(map, "Version", version, false);
    EXPECT_EQ(version, "0.0.7");

    std::vector<float> values{1, 2, 3};
    const float* storage = values.data();
    const auto stored = addValue(map, "values", std::move(values), false);
    // The same buffer address shows that the rvalue vector was moved in, not copied.
    EXPECT_EQ(stored->data(), storage);

    BLAS::Tensor tensor({1, 2}, {2});
    addValue(map, "tensor", std::move(tensor), false);
    EXPECT_TRUE(tensor.isEmpty());
    EXPECT_EQ(getValue<BLAS::Tensor>(map, "tensor")->size(), 2u);
}

TEST(ValueMapTest, ValueOutlivesTheMap) {
    std::shared_ptr<std::string> kept;
    {
        ValueMap map;
        addValue(map, "Version", std::string("0.0.7"), false);
        kept = getValue<std::string>(map, "Version");
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, "0.0.7");
}

}  // namespace
}  // namespace MURMO::Containers
