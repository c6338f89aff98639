#pragma once

#include <string>
#include <vector>

#include "common/Matrix.h"
#include "inference-engine/WeightInputStream.h"
#include "mlops/Tensor.h"

// Readers of the compound values of a weight file (layouts in
// WeightFileFormat.h). Each checks its counts against the bytes that remain
// before allocating: a value that runs past the end leaves the stream failed
// and the target unspecified. A negative count, length or dimension throws
// std::length_error; shapes that Matrix or Tensor refuse throw their
// exceptions.
namespace MURMO::INFER {

void readFloatVector(WeightInputStream& stream, std::vector<float>& vector);
void readString(WeightInputStream& stream, std::string& text);
void readMatrix(WeightInputStream& stream, Containers::Matrix& matrix);
void readTensor(WeightInputStream& stream, BLAS::Tensor& tensor);

// A negative count, length or dimension read from the file.
int32_t checkedCount(int32_t count, const char* what);

}  // namespace MURMO::INFER
