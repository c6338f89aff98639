#pragma once

#include <cstddef>
#include <vector>

namespace MURMO::Containers {

// Dense row-major float matrix: element (i, j) is data[i * cols + j]. Either
// empty (0 x 0) or every dimension is non-zero.
class Matrix {
public:
    Matrix() = default;
    Matrix(Matrix&& other) noexcept;
    Matrix& operator=(Matrix&& other) noexcept;

    // Takes over v as r x c elements. Throws the location form of ZvoException
    // when r * c overflows, when v does not hold r * c elements, or when r * c
    // is zero with a non-zero dimension; a refused resize leaves the matrix unchanged.
    void resize(std::size_t r, std::size_t c, std::vector<float>&& v);

    std::size_t rows() const { return rowCount; }
    std::size_t cols() const { return colCount; }
    const std::vector<float>& getData() const { return data; }

private:
    // Sets the shape after the checks above on r and c; data must already hold r * c elements.
    void initParams(std::size_t r, std::size_t c);

    std::vector<float> data;
    std::size_t rowCount = 0;
    std::size_t colCount = 0;
};

}  // namespace MURMO::Containers
