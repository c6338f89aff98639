#!/usr/bin/python3
"""Drives liborvane.so from Python through ctypes: settings serialisation,
argument buffers, a refused setting, and a few cleaned frames.

    orvane_ctypes.py PATH/TO/liborvane.so
"""

import ctypes
import math
import struct
import sys


class ByteBuffer(ctypes.Structure):
    _fields_ = [("capacity", ctypes.c_uint64), ("len", ctypes.c_uint64), ("data", ctypes.POINTER(ctypes.c_uint8))]


class CallerBytes(ctypes.Structure):
    _fields_ = [("len", ctypes.c_int32), ("data", ctypes.POINTER(ctypes.c_uint8))]


class CallStatus(ctypes.Structure):
    _fields_ = [("code", ctypes.c_int8), ("error_buf", ByteBuffer)]


VOICE_ISOLATION, NOISE_CANCELLATION = 1, 2


class FilterError(Exception):
    def __init__(self, variant, text):
        super().__init__(f"FilterError {variant}: {text}")
        self.variant = variant
        self.text = text


class Orvane:
    def __init__(self, path):
        lib = ctypes.CDLL(path)
        lib.orvane_bytebuffer_from_bytes.restype = ByteBuffer
        lib.orvane_bytebuffer_from_bytes.argtypes = [CallerBytes, ctypes.POINTER(CallStatus)]
        lib.orvane_bytebuffer_free.argtypes = [ByteBuffer, ctypes.POINTER(CallStatus)]
        lib.orvane_fn_constructor_murmotarnfilter_new.restype = ctypes.c_uint64
        lib.orvane_fn_constructor_murmotarnfilter_new.argtypes = [ByteBuffer, ctypes.POINTER(CallStatus)]
        lib.orvane_fn_method_murmotarnfilter_process.argtypes = [
            ctypes.c_uint64, ByteBuffer, ByteBuffer, ctypes.POINTER(CallStatus)]
        lib.orvane_fn_method_murmotarnfilter_set_noise_suppression_level.argtypes = [
            ctypes.c_uint64, ctypes.c_float, ctypes.POINTER(CallStatus)]
        lib.orvane_fn_clone_murmotarnfilter.restype = ctypes.c_uint64
        lib.orvane_fn_clone_murmotarnfilter.argtypes = [ctypes.c_uint64, ctypes.POINTER(CallStatus)]
        lib.orvane_fn_free_murmotarnfilter.argtypes = [ctypes.c_uint64, ctypes.POINTER(CallStatus)]
        lib.orvane_contract_version.restype = ctypes.c_uint32
        self.lib = lib

    def buffer(self, data):
        status = CallStatus()
        raw = (ctypes.c_uint8 * len(data)).from_buffer_copy(data)
        buf = self.lib.orvane_bytebuffer_from_bytes(CallerBytes(len(data), raw), ctypes.byref(status))
        self.check(status)
        return buf

    def check(self, status):
        """Raises the error of a failed call after freeing its buffer; the
        status is zero again, as the library writes it only on a failure."""
        if status.code == 0:
            return
        code = status.code
        data = ctypes.string_at(status.error_buf.data, status.error_buf.len)
        self.lib.orvane_bytebuffer_free(status.error_buf, ctypes.byref(CallStatus()))
        status.code, status.error_buf = 0, ByteBuffer()
        if code == 1:
            variant, length = struct.unpack(">iI", data[:8])
            raise FilterError(variant, data[8:8 + length].decode())
        raise RuntimeError(data.decode(errors="replace"))

    def new_filter(self, mode, sample_rate, frame_duration_ms, level):
        settings = struct.pack(">iIBf", mode, sample_rate, frame_duration_ms, level)
        status = CallStatus()
        handle = self.lib.orvane_fn_constructor_murmotarnfilter_new(self.buffer(settings), ctypes.byref(status))
        self.check(status)
        return handle

    def process(self, handle, samples, output_length=None):
        output_length = len(samples) if output_length is None else output_length
        inp = (ctypes.c_int16 * len(samples))(*samples)
        out = (ctypes.c_int16 * output_length)()
        inp_buffer = self.buffer(struct.pack(">QQ", ctypes.addressof(inp), len(samples)))
        out_buffer = self.buffer(struct.pack(">QQ", ctypes.addressof(out), output_length))
        status = CallStatus()
        ref = self.lib.orvane_fn_clone_murmotarnfilter(handle, ctypes.byref(status))
        self.check(status)
        self.lib.orvane_fn_method_murmotarnfilter_process(ref, inp_buffer, out_buffer, ctypes.byref(status))
        self.check(status)
        return list(out)

    def free(self, handle):
        status = CallStatus()
        self.lib.orvane_fn_free_murmotarnfilter(handle, ctypes.byref(status))
        self.check(status)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: orvane_ctypes.py PATH/TO/liborvane.so")
    orvane = Orvane(sys.argv[1])
    assert orvane.lib.orvane_contract_version() == 30

    try:
        orvane.new_filter(NOISE_CANCELLATION, 12000, 10, 50.0)
        raise AssertionError("12000 Hz was accepted")
    except FilterError as error:
        assert (error.variant, error.text) == (2, "Unsupported sample rate: 12000 Hz"), error
        print("refused:", error.text)

    rate, frame = 16000, 160
    handle = orvane.new_filter(NOISE_CANCELLATION, rate, 10, 80.0)
    try:
        orvane.process(handle, [0] * frame, output_length=frame + 1)
        raise AssertionError("a length mismatch was accepted")
    except FilterError as error:
        assert (error.variant, error.text) == (4, "Frame size mismatch: expected 160 samples, got 161"), error
        print("refused:", error.text)
    cleaned = []
    for index in range(20):
        frame_samples = [int(3000 * math.sin(2 * math.pi * 300 * (index * frame + i) / rate)) for i in range(frame)]
        cleaned += orvane.process(handle, frame_samples)
    orvane.free(handle)
    assert len(cleaned) == 20 * frame
    assert all(sample == 0 for sample in cleaned[:frame]), "the start delay comes out as silence"
    print(f"cleaned {len(cleaned)} samples; energy {sum(s * s for s in cleaned)}")


if __name__ == "__main__":
    main()
