/*
 * Implements a dense float tensor holding a shape, a row-major stride cache filled on demand, and
 * flat data. Constructors, copies and resize check shapes through validateShape. Moves leave the
 * source as the empty tensor of shape {0}, with no strides or data. calcOffset fills the stride
 * cache on first use, and resize and moves clear it, so later indexing recomputes strides from the
 * current shape.
 */
#include "mlops/Tensor.h"

#include <optional>
#include <utility>

#include "common/ZvoException.h"

namespace MURMO::BLAS {

using MURMO::COMMON::ZvoException;
using MURMO::COMMON::ZvoInvalidParameterException;

namespace {

// The {0} shape shared by default-built and moved-from tensors; a function-local static is built
// on first use.
const Tensor::ShapeType& defaultShape() {
    static const Tensor::ShapeType shape{0};
    return shape;
}

// Product of the dimensions, or nothing when it exceeds kMaxElements. Shapes
// come from weight files, so the product is checked instead of trusted.
std::optional<std::size_t> checkedElementCount(const Tensor::ShapeType& shape) {
    // A zero dimension makes the product zero, so it returns before the overflow loop: {0, 5}
    // gives 0, which validateShape then rejects for having two dimensions.
    for (std::size_t dimension : shape) {
        if (dimension == 0) {
            return 0;
        }
    }
    std::size_t count = 1;
    for (std::size_t dimension : shape) {
        // Dividing instead of multiplying catches overflow before it happens: for {65536, 65536},
        // once count is 65536 the limit 0x7fffffff / 65536 = 32767 is exceeded and the shape
        // fails. count is never 0 here because zero dimensions returned earlier.
        if (dimension > Tensor::kMaxElements / count) {
            return std::nullopt;
        }
        count *= dimension;
    }
    return count;
}

}  // namespace

Tensor::Tensor() : shape(defaultShape()) {}

Tensor::Tensor(DataContainerType&& data, const ShapeType& shape) : shape(shape), data(std::move(data)) {
    validateShape();
    // data must hold exactly the shape's element count, e.g. 6 floats for shape {2, 3}.
    if (this->data.size() != size()) {
        throw ZvoInvalidParameterException("Tensor::Tensor: Tensor data doesn't correspond to it's shape.");
    }
}

Tensor::Tensor(const Tensor& other) : shape(other.shape), data(other.data) {
    validateShape();
}

Tensor::Tensor(Tensor&& other) noexcept
    : shape(std::exchange(other.shape, defaultShape())),
      strides(std::move(other.strides)),
      data(std::move(other.data)) {
    // A moved-from vector's contents are unspecified, so both are cleared to leave a valid empty
    // tensor.
    other.strides.clear();
    other.data.clear();
}

Tensor& Tensor::operator=(const Tensor& other) = default;

Tensor& Tensor::operator=(Tensor&& other) noexcept {
    // Without the self-move guard the data would be moved out and then cleared.
    if (this != &other) {
        data = std::move(other.data);
        shape = std::exchange(other.shape, defaultShape());
        strides = std::move(other.strides);
        other.data.clear();
        other.strides.clear();
    }
    return *this;
}

Tensor::~Tensor() = default;

// Unchecked product: it stays within kMaxElements only because every installed shape has passed
// validateShape.
std::size_t Tensor::size() const {
    std::size_t count = 1;
    for (std::size_t dimension : shape) {
        count *= dimension;
    }
    return count;
}

void Tensor::validateShape() const {
    validateShape(shape);
}

void Tensor::validateShape(const ShapeType& candidate) {
    if (candidate.empty()) {
        throw ZvoInvalidParameterException("Tensor::validateShape: Tensor shape must be non empty.");
    }
    const std::optional<std::size_t> count = checkedElementCount(candidate);
    if (!count) {
        throw ZvoInvalidParameterException("Tensor::validateShape: Tensor shape exceeds 2^31 - 1 elements.");
    }
    // {0} is the only zero-count shape accepted: {3, 0} throws.
    if (*count == 0 && candidate.size() > 1) {
        throw ZvoInvalidParameterException("Tensor::validateShape: One of multidimensional tensor dimensions is zero.");
    }
}

void Tensor::computeStrides() {
    // Row-major: the last stride is 1 and each earlier one is the product of the later dimensions,
    // so shape {2, 3, 4} gives {12, 4, 1}. A validated shape is never empty, so shape.size() - 1
    // cannot wrap.
    strides.assign(shape.size(), 1);
    for (std::size_t i = shape.size() - 1; i > 0; --i) {
        strides[i - 1] = shape[i] * strides[i];
    }
}

// Fewer indices than dimensions address the start of a sub-block: on {2, 3, 4}, indices {1, 2}
// give 1 * 12 + 2 * 4 = 20.
std::size_t Tensor::calcOffset(const std::vector<std::size_t>& indices) {
    if (indices.size() > shape.size()) {
        throw ZvoInvalidParameterException("Tensor::calcOffset: out of range access.");
    }
    if (indices.empty()) {
        throw ZvoInvalidParameterException("Tensor::calcOffset: access by empty indices.");
    }
    if (strides.empty()) {
        computeStrides();
    }
    std::size_t offset = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= shape[i]) {
            throw ZvoException("Tensor::calcOffset: out of range access.");
        }
        offset += indices[i] * strides[i];
    }
    return offset;
}

float* Tensor::dataAt(const std::vector<std::size_t>& indices) {
    return data.data() + calcOffset(indices);
}

Tensor::DataContainerType::iterator Tensor::begin(const std::vector<std::size_t>& indices) {
    return data.begin() + static_cast<std::ptrdiff_t>(calcOffset(indices));
}

Tensor::DataContainerType::iterator Tensor::end() {
    return data.end();
}

void Tensor::resize(const ShapeType& newShape, float value) {
    validateShape(newShape);
    // Both the shape copy and the data resize happen before anything is installed, so a throwing
    // allocation leaves shape and data as they were. Dereferencing the count is valid because
    // validateShape already accepted the shape.
    ShapeType installed = newShape;
    data.resize(*checkedElementCount(installed), value);
    shape = std::move(installed);
    // Clearing strides makes the next indexed access recompute them for the new shape.
    strides.clear();
}

void Tensor::resize(const ShapeType& newShape) {
    resize(newShape, 0.0f);
}

}  // namespace MURMO::BLAS
