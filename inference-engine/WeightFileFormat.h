#pragma once

#include <cstdint>

// Native weight file format. Every writer of these files (the C++ writer in
// tools/ and any script) follows this description.
//
// All integers are little-endian; floats are IEEE-754 single precision,
// little-endian. The file is a sequence of records up to the end of the data,
// with no header, count or trailer. Files are smaller than 2 GiB.
//
//   keyLen  int32         length of the key in bytes (0: the record ends here)
//   key     keyLen bytes  the record's name, no terminator
//   type    uint32        value type, WeightValueType below
//   value   by type:
//     0 float          4 bytes
//     1 int32          4 bytes
//     2 string         int32 length, then that many bytes
//     3 float vector   int32 count n, then n floats
//     4 matrix         int32 rows, int32 cols, then rows x cols floats, row after row
//     5 float vectors  int32 count n, then n float vectors laid out as type 3
//     6 matrices       int32 count n, then n matrices laid out as type 4
//     7 tensor         int32 rank r, then r uint64 dimensions, then as many
//                      floats as their product, row-major
//     8 tensors        int32 count n, then n tensors laid out as type 7
//
// Counts, lengths, rows, cols and ranks are signed and never negative. A
// matrix is either 0 x 0 or has no zero dimension; a tensor has at least one
// dimension and a zero dimension only as the shape {0}. When a key repeats,
// the first record's value is the one kept.
//
// The string record "Version" names the network kind; see weightVersionCode.

namespace MURMO::INFER {

enum class WeightValueType : uint32_t {
    Float = 0,
    Int32 = 1,
    String = 2,
    FloatVector = 3,
    Matrix = 4,
    FloatVectors = 5,
    Matrices = 6,
    Tensor = 7,
    Tensors = 8,
};

inline constexpr uint32_t maxWeightValueType = 8;

}  // namespace MURMO::INFER
