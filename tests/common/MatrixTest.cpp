/*
 * Checks Matrix's shape rules through resize, rows, cols and getData. An empty 0x0 matrix is
 * accepted. A resize with a wrong data length or a wrong shape throws a ZvoException and leaves
 * the old 2x3 contents in place. A shape whose element count would wrap in 64 bits is refused, and
 * a moved-from matrix ends empty but can still be resized.
 */
#include "common/Matrix.h"

#include <gtest/gtest.h>

#include <utility>

#include "common/ZvoException.h"
#include "tests/support/ExpectThrow.h"

namespace MURMO::Containers {
namespace {

using COMMON::ZvoException;
using TEST::expectThrowExactly;

// The what() text is compared exactly, so the file tag, line, function and message must all agree
// with what Matrix throws.
const std::string kResizeError =
    "ZVO exception was thrown in file murmo_matrix:122\nFunction: resize\n"
    "Message: Matrix::resize: r * c is not equal to v.size()";
const std::string kShapeError =
    "ZVO exception was thrown in file murmo_matrix:251\nFunction: initParams\n"
    "Message: Matrix::initParams: assert(r * c != 0 || (r == 0 && c == 0))";

Matrix make2x3() {
    Matrix matrix;
    matrix.resize(2, 3, {1, 2, 3, 4, 5, 6});
    return matrix;
}

void expectUnchanged2x3(const Matrix& matrix) {
    EXPECT_EQ(matrix.rows(), 2u);
    EXPECT_EQ(matrix.cols(), 3u);
    EXPECT_EQ(matrix.getData(), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(MatrixTest, EmptyMatrixIsValid) {
    Matrix matrix;
    EXPECT_EQ(matrix.rows(), 0u);
    EXPECT_EQ(matrix.cols(), 0u);
    EXPECT_NO_THROW(matrix.resize(0, 0, {}));
    EXPECT_TRUE(matrix.getData().empty());
}

TEST(MatrixTest, RefusedResizeLeavesTheMatrixAsItWas) {
    Matrix matrix = make2x3();
    expectThrowExactly<ZvoException>([&] { matrix.resize(2, 3, std::vector<float>(5)); }, kResizeError);
    expectUnchanged2x3(matrix);
    // A 0 x 5 shape has zero elements but only one zero dimension, so the shape assertion refuses
    // it even though the empty data matches.
    expectThrowExactly<ZvoException>([&] { matrix.resize(0, 5, {}); }, kShapeError);
    expectUnchanged2x3(matrix);
}

TEST(MatrixTest, OverflowingShapeIsRefusedBeforeItCanWrap) {
    Matrix matrix = make2x3();
    // 2^32 x 2^32 wraps to 0 elements in 64 bits, which an empty vector would match.
    EXPECT_THROW(matrix.resize(1ull << 32, 1ull << 32, {}), ZvoException);
    // (2^63 + 1) * 2 wraps to 2 in 64 bits and would match the two-element vector, so it can only
    // be refused by a check made before the multiply.
    EXPECT_THROW(matrix.resize((1ull << 63) + 1, 2, std::vector<float>(2)), ZvoException);
    expectUnchanged2x3(matrix);
}

TEST(MatrixTest, MoveLeavesTheSourceEmpty) {
    Matrix source = make2x3();
    Matrix moved(std::move(source));
    expectUnchanged2x3(moved);
    EXPECT_EQ(source.rows(), 0u);
    EXPECT_EQ(source.cols(), 0u);
    EXPECT_TRUE(source.getData().empty());
    source.resize(1, 1, {7});
    EXPECT_EQ(source.getData(), std::vector<float>{7});
}

}  // namespace
}  // namespace MURMO::Containers
