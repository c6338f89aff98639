"""Native weight files, written exactly as tools/WeightFileWriter.cpp writes them.

The layout is described in inference-engine/WeightFileFormat.h: records of
int32 key length, key bytes, uint32 type code and the value; little-endian
integers, float32 values, tensors as int32 rank, uint64 dimensions and the
values in row-major order.
"""
import struct

import numpy as np

FLOAT, INT32, STRING, FLOAT_VECTOR, MATRIX, FLOAT_VECTORS, MATRICES, TENSOR, TENSORS = range(9)
INT32_MAX = 2 ** 31 - 1


class WeightFileWriter:
    """Builds a weight file record by record; a refused record leaves the bytes as they were."""

    def __init__(self):
        self.data = bytearray()

    def _record(self, key, type_code, write_value):
        start = len(self.data)
        try:
            if not key:
                raise ValueError("WeightFileWriter: a record needs a key")
            encoded = key.encode()
            self._count(len(encoded))
            self.data += encoded
            self.data += struct.pack("<I", type_code)
            write_value()
        except Exception:
            del self.data[start:]
            raise
        return self

    def _count(self, count):
        if count > INT32_MAX:
            raise ValueError("WeightFileWriter: a count does not fit in int32")
        self.data += struct.pack("<i", count)

    def _floats(self, values):
        self.data += np.ascontiguousarray(values, dtype="<f4").tobytes()

    def _matrix(self, values):
        values = np.asarray(values, dtype=np.float32)
        if values.ndim != 2 or (values.size == 0 and values.shape != (0, 0)):
            raise ValueError("WeightFileWriter: matrix values do not match rows x cols")
        self._count(values.shape[0])
        self._count(values.shape[1])
        self._floats(values)

    def _tensor(self, values):
        values = np.asarray(values, dtype=np.float32)
        if values.ndim == 0 or (values.size == 0 and values.ndim != 1):
            raise ValueError("WeightFileWriter: tensor values do not match the shape")
        self._count(values.ndim)
        self.data += struct.pack(f"<{values.ndim}Q", *values.shape)
        self._floats(values)

    def add_float(self, key, value):
        return self._record(key, FLOAT, lambda: self.data.extend(struct.pack("<f", value)))

    def add_int(self, key, value):
        return self._record(key, INT32, lambda: self.data.extend(struct.pack("<i", value)))

    def add_string(self, key, value):
        encoded = value.encode()
        return self._record(key, STRING, lambda: (self._count(len(encoded)), self.data.extend(encoded)))

    def add_float_vector(self, key, values):
        values = np.asarray(values, dtype=np.float32).reshape(-1)
        return self._record(key, FLOAT_VECTOR, lambda: (self._count(len(values)), self._floats(values)))

    def add_matrix(self, key, values):
        return self._record(key, MATRIX, lambda: self._matrix(values))

    def add_float_vectors(self, key, vectors):
        def write():
            self._count(len(vectors))
            for values in vectors:
                values = np.asarray(values, dtype=np.float32).reshape(-1)
                self._count(len(values))
                self._floats(values)
        return self._record(key, FLOAT_VECTORS, write)

    def add_matrices(self, key, matrices):
        def write():
            self._count(len(matrices))
            for values in matrices:
                self._matrix(values)
        return self._record(key, MATRICES, write)

    def add_tensor(self, key, values):
        return self._record(key, TENSOR, lambda: self._tensor(values))

    def add_tensors(self, key, tensors):
        def write():
            self._count(len(tensors))
            for values in tensors:
                self._tensor(values)
        return self._record(key, TENSORS, write)

    def bytes(self):
        return bytes(self.data)


def write_records(records):
    """Bytes of a weight file from (key, value) pairs: str -> string, array -> tensor, list -> tensors."""
    writer = WeightFileWriter()
    for key, value in records:
        if isinstance(value, str):
            writer.add_string(key, value)
        elif isinstance(value, list):
            writer.add_tensors(key, value)
        else:
            writer.add_tensor(key, value)
    return writer.bytes()


def read_records(blob):
    """{key: value} of a well-formed weight file (first record of a key wins), for checks and tools."""
    pos, out = 0, {}

    def take(fmt):
        nonlocal pos
        values = struct.unpack_from(fmt, blob, pos)
        pos += struct.calcsize(fmt)
        return values

    def floats(n):
        nonlocal pos
        values = np.frombuffer(blob, dtype="<f4", count=n, offset=pos).astype(np.float32)
        pos += 4 * n
        return values

    def vector():
        return floats(take("<i")[0])

    def matrix():
        rows, cols = take("<ii")
        return floats(rows * cols).reshape(rows, cols)

    def tensor():
        rank = take("<i")[0]
        shape = take(f"<{rank}Q")
        return floats(int(np.prod(shape))).reshape(shape)

    def string():
        nonlocal pos
        length = take("<i")[0]
        pos += length
        return blob[pos - length:pos].decode()

    many = lambda element: (lambda: [element() for _ in range(take("<i")[0])])
    readers = {FLOAT: lambda: take("<f")[0], INT32: lambda: take("<i")[0], STRING: string,
               FLOAT_VECTOR: vector, MATRIX: matrix, FLOAT_VECTORS: many(vector), MATRICES: many(matrix),
               TENSOR: tensor, TENSORS: many(tensor)}
    while pos < len(blob):
        key_length = take("<i")[0]
        if key_length == 0:
            continue
        key = blob[pos:pos + key_length].decode()
        pos += key_length
        type_code = take("<I")[0]
        if type_code not in readers:
            raise ValueError(f"record {key!r}: unknown type {type_code}")
        value = readers[type_code]()
        out.setdefault(key, value)
    return out
