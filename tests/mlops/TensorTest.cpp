/*
 * Checks Tensor's contract through its public calls: how the constructor and resize validate a
 * shape against the data and against an element limit, how row-major offsets are looked up and
 * when they fail, and what copies and moves leave in both tensors. Failures go through
 * expectThrowExactly with an exception type and the full message text, so changing a message or
 * the type a check throws breaks these tests. Each test builds its own tensors. make2x3 holds the
 * values 0 to 5, so a value read back equals its flat offset.
 */
#include "mlops/Tensor.h"

#include <gtest/gtest.h>

#include <utility>

#include "common/ZvoException.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::BLAS {
namespace {

using COMMON::ZvoException;
using COMMON::ZvoInvalidParameterException;
using TEST::expectThrowExactly;
using Shape = Tensor::ShapeType;

// The state a default-constructed or moved-from tensor must be in: shape {0} rather than an empty
// shape (which validateShape refuses), and no elements.
void expectEmptyDefault(Tensor& tensor) {
    EXPECT_EQ(tensor.getShape(), Shape{0});
    EXPECT_EQ(tensor.size(), 0u);
    EXPECT_TRUE(tensor.isEmpty());
    EXPECT_TRUE(tensor.getData().empty());
}

Tensor make2x3() {
    return Tensor({0, 1, 2, 3, 4, 5}, {2, 3});
}

TEST(TensorTest, DefaultTensorIsEmptyWithShapeZero) {
    Tensor tensor;
    expectEmptyDefault(tensor);
}

TEST(TensorTest, ConstructorAcceptsMatchingDataAndRefusesOthers) {
    const Tensor tensor = make2x3();
    EXPECT_EQ(tensor.size(), 6u);
    EXPECT_FALSE(tensor.isEmpty());
    // A single zero dimension is the one empty shape accepted. {2, 0} below has a zero among
    // several dimensions and is refused.
    EXPECT_NO_THROW(Tensor({}, {0}));

    const std::string mismatch = "Tensor::Tensor: Tensor data doesn't correspond to it's shape.";
    // Six values against {2, 4}, which needs 8.
    expectThrowExactly<ZvoInvalidParameterException>([] { Tensor({0, 1, 2, 3, 4, 5}, {2, 4}); }, mismatch);
    expectThrowExactly<ZvoInvalidParameterException>(
        [] { Tensor({}, {2, 0}); }, "Tensor::validateShape: One of multidimensional tensor dimensions is zero.");
    expectThrowExactly<ZvoInvalidParameterException>(
        [] { Tensor({}, {}); }, "Tensor::validateShape: Tensor shape must be non empty.");
}

TEST(TensorTest, ShapesAboveTheElementLimitAreRefusedWithoutTruncation) {
    const std::string tooLarge = "Tensor::validateShape: Tensor shape exceeds 2^31 - 1 elements.";
    // Each of these has a product whose low 32 bits, or whose dimensions'
    // low 32 bits, would look small or zero.
    const Shape shapes[] = {{Tensor::kMaxElements + 1},
                            {1ull << 32},
                            {(1ull << 32) + 1, 1},
                            {1ull << 16, 1ull << 16},
                            {1ull << 40, 1ull << 40},
                            {65536, 32768}};
    // Worked numbers: 2^32 and 2^16 × 2^16 both have low 32 bits of 0, and (2^32 + 1) × 1 has low
    // 32 bits of 1. 2^40 × 2^40 is 2^80, which wraps a 64-bit product to 0. 65536 × 32768 is 2^31,
    // one past the limit the message names.
    for (const Shape& shape : shapes) {
        expectThrowExactly<ZvoInvalidParameterException>([&] { Tensor({}, shape); }, tooLarge);
    }
    // A zero dimension is reported as such even beside a huge one.
    expectThrowExactly<ZvoInvalidParameterException>(
        [] { Tensor({}, {0, 1ull << 40}); }, "Tensor::validateShape: One of multidimensional tensor dimensions is zero.");
}

TEST(TensorTest, CalcOffsetFollowsRowMajorStridesAndRefusesBadIndices) {
    Tensor tensor = make2x3();
    // Strides for {2, 3} are {3, 1}, so {1, 2} gives 1 × 3 + 2 = 5. A shorter index {1} addresses
    // the start of row 1 at offset 3, so end() minus begin({1}) spans the 3 elements of that row.
    EXPECT_EQ(tensor.calcOffset({1, 2}), 5u);
    EXPECT_EQ(tensor.calcOffset({1}), 3u);
    EXPECT_EQ(*tensor.dataAt({1, 1}), 4.0f);
    EXPECT_EQ(*tensor.begin({0, 2}), 2.0f);
    EXPECT_EQ(tensor.end() - tensor.begin({1}), 3);

    const std::string outOfRange = "Tensor::calcOffset: out of range access.";
    // An index equal to its dimension ({0, 3} or {2, 0}) throws the plain ZvoException. More
    // indices than dimensions throws the parameter exception. Both carry the same message.
    expectThrowExactly<ZvoException>([&] { tensor.calcOffset({0, 3}); }, outOfRange);
    expectThrowExactly<ZvoException>([&] { tensor.calcOffset({2, 0}); }, outOfRange);
    expectThrowExactly<ZvoInvalidParameterException>([&] { tensor.calcOffset({0, 0, 0}); }, outOfRange);
    expectThrowExactly<ZvoInvalidParameterException>([&] { tensor.calcOffset({}); },
                                                     "Tensor::calcOffset: access by empty indices.");

    // With one dimension the stride is 1, so the last valid index is 3.
    Tensor line({1, 2, 3, 4}, {4});
    EXPECT_EQ(*line.dataAt({3}), 4.0f);
    expectThrowExactly<ZvoException>([&] { line.calcOffset({4}); }, outOfRange);
}

TEST(TensorTest, MovesLeaveTheSourceEmpty) {
    Tensor source = make2x3();
    // The offset lookup before the move makes the moved-from tensor show that it returns to the
    // default state even after being indexed.
    source.calcOffset({1, 1});
    Tensor moved(std::move(source));
    expectEmptyDefault(source);
    EXPECT_EQ(moved.getShape(), (Shape{2, 3}));
    EXPECT_EQ(moved.calcOffset({1, 1}), 4u);

    // Move assignment into a non-empty target replaces its single value with all six.
    Tensor target({7}, {1});
    target = std::move(moved);
    expectEmptyDefault(moved);
    EXPECT_EQ(target.getData(), (Tensor::DataContainerType{0, 1, 2, 3, 4, 5}));
}

TEST(TensorTest, CopiesCarryShapeAndOffsets) {
    Tensor source({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {2, 3, 2});
    // For {2, 3, 2} the strides are {6, 2, 1}, so {1, 2, 1} gives 6 + 4 + 1 = 11, and both copies
    // must reproduce it.
    const std::size_t offset = source.calcOffset({1, 2, 1});

    Tensor assigned;
    assigned = source;
    EXPECT_EQ(assigned.calcOffset({1, 2, 1}), offset);
    Tensor constructed(source);
    EXPECT_EQ(constructed.calcOffset({1, 2, 1}), offset);
    EXPECT_EQ(constructed.getData(), source.getData());
}

TEST(TensorTest, ResizeKeepsLeadingValuesAndRebuildsStrides) {
    Tensor tensor({1, 2}, {2});
    tensor.calcOffset({1});
    // Growing from 2 to 4 elements keeps {1, 2} and fills the two new places with 1.5.
    tensor.resize({4}, 1.5f);
    EXPECT_EQ(tensor.getData(), (Tensor::DataContainerType{1, 2, 1.5f, 1.5f}));
    // The element count stays the same but the shape changes, so the strides are rebuilt as {2, 1}
    // and {1, 1} gives 1 × 2 + 1 = 3.
    tensor.resize({2, 2});
    EXPECT_EQ(tensor.calcOffset({1, 1}), 3u);
    // Shrinking keeps only the leading value.
    tensor.resize({1});
    EXPECT_EQ(tensor.getData(), (Tensor::DataContainerType{1}));
}

TEST(TensorTest, RefusedResizeLeavesTheTensorUnchanged) {
    Tensor tensor = make2x3();
    // Each refused shape is rejected before anything changes: a zero among the dimensions, an
    // empty shape, and 2^32 × 2^32, which is 2^64 and wraps a 64-bit product to 0.
    EXPECT_THROW(tensor.resize({3, 0}), ZvoInvalidParameterException);
    EXPECT_THROW(tensor.resize({}), ZvoInvalidParameterException);
    EXPECT_THROW(tensor.resize({1ull << 32, 1ull << 32}), ZvoInvalidParameterException);
    EXPECT_EQ(tensor.getShape(), (Shape{2, 3}));
    EXPECT_EQ(tensor.getData(), (Tensor::DataContainerType{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(tensor.calcOffset({1, 2}), 5u);
}

}  // namespace
}  // namespace MURMO::BLAS
