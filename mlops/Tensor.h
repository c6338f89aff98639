#pragma once

#include <cstddef>
#include <vector>

namespace MURMO::BLAS {

// Dense n-dimensional float array in row-major order. A shape has at least one
// dimension and at most 2^31 - 1 elements; a zero dimension is allowed only in
// the one-dimensional shape {0}, the empty tensor.
//
// Indexed access (calcOffset, dataAt, begin) fills a stride cache on first
// use, so it is non-const: one tensor must not be indexed from two threads.
class Tensor {
public:
    using ShapeType = std::vector<std::size_t>;
    using DataContainerType = std::vector<float>;

    // Largest element count a tensor may hold.
    static constexpr std::size_t kMaxElements = 0x7fffffff;

    Tensor();
    // Throws ZvoInvalidParameterException for an invalid shape or when the
    // data count differs from the shape's element count.
    Tensor(DataContainerType&& data, const ShapeType& shape);
    Tensor(const Tensor& other);
    Tensor(Tensor&& other) noexcept;
    Tensor& operator=(const Tensor& other);
    Tensor& operator=(Tensor&& other) noexcept;
    ~Tensor();

    const ShapeType& getShape() const { return shape; }
    DataContainerType& getData() { return data; }
    const DataContainerType& getData() const { return data; }

    // Product of the dimensions.
    std::size_t size() const;
    bool isEmpty() const { return size() == 0; }

    // Throws ZvoInvalidParameterException for a shape without dimensions, a
    // zero dimension in a multidimensional shape, or more than kMaxElements elements.
    void validateShape() const;

    // Offset of the first element of the sub-block selected by the indices.
    // Throws ZvoInvalidParameterException for an empty list or more indices
    // than dimensions, and the base ZvoException for an index beyond its dimension.
    std::size_t calcOffset(const std::vector<std::size_t>& indices);
    float* dataAt(const std::vector<std::size_t>& indices);
    DataContainerType::iterator begin(const std::vector<std::size_t>& indices);
    DataContainerType::iterator end();

    // Installs a new shape; leading elements keep their values, added ones get
    // value. A refused shape (see validateShape) leaves the tensor unchanged.
    void resize(const ShapeType& newShape, float value);
    void resize(const ShapeType& newShape);

private:
    static void validateShape(const ShapeType& candidate);
    void computeStrides();

    ShapeType shape;
    std::vector<std::size_t> strides;
    DataContainerType data;
};

}  // namespace MURMO::BLAS
