/*
 * Keeps a matrix's shape and storage consistent. resize checks the element count and the shape
 * before touching any member, and both move operations leave the source as an empty 0 x 0 matrix.
 */
#include "common/Matrix.h"

#include <limits>
#include <utility>

#include "common/ZvoException.h"

namespace MURMO::Containers {

using MURMO::COMMON::ZvoException;

namespace {

constexpr const char* kSourceFile = "murmo_matrix";

// Element count of an r x c matrix; the dimensions come from weight files, so
// a product that does not fit is refused instead of wrapping.
std::size_t checkedElementCount(std::size_t r, std::size_t c) {
    // Dividing instead of multiplying detects overflow before it happens. When c is 0 the division
    // is skipped and the count is 0.
    if (c != 0 && r > std::numeric_limits<std::size_t>::max() / c) {
        throw ZvoException("Matrix::initParams: r * c overflows", kSourceFile, __LINE__, "initParams");
    }
    return r * c;
}

void validateShape(std::size_t r, std::size_t c) {
    // r = 3 with c = 0 gives 0 elements with a non-zero row count and is refused. Only 0 x 0 may
    // be empty.
    if (checkedElementCount(r, c) == 0 && (r != 0 || c != 0)) {
        throw ZvoException("Matrix::initParams: assert(r * c != 0 || (r == 0 && c == 0))", kSourceFile, 251,
                           "initParams");
    }
}

}  // namespace

Matrix::Matrix(Matrix&& other) noexcept
    : data(std::move(other.data)),
      rowCount(std::exchange(other.rowCount, 0)),
      colCount(std::exchange(other.colCount, 0)) {
    // A moved-from vector is valid but not guaranteed empty. Clearing it makes it agree with the
    // zeroed dimensions.
    other.data.clear();
}

Matrix& Matrix::operator=(Matrix&& other) noexcept {
    if (this != &other) {
        data = std::move(other.data);
        rowCount = std::exchange(other.rowCount, 0);
        colCount = std::exchange(other.colCount, 0);
        other.data.clear();
    }
    return *this;
}

void Matrix::resize(std::size_t r, std::size_t c, std::vector<float>&& v) {
    if (v.size() != checkedElementCount(r, c)) {
        throw ZvoException("Matrix::resize: r * c is not equal to v.size()", kSourceFile, 122, "resize");
    }
    validateShape(r, c);
    // Skips moving v into itself when v is this matrix's own storage.
    if (&v != &data) {
        data = std::move(v);
    }
    initParams(r, c);
}

void Matrix::initParams(std::size_t r, std::size_t c) {
    validateShape(r, c);
    rowCount = r;
    colCount = c;
}

}  // namespace MURMO::Containers
