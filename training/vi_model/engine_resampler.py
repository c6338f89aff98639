"""The engine's input resampler in numpy: libresample (high quality) fed one stream frame at a time.

A host's 48 kHz frames reach the classic pipeline through this converter, not
through a zero-phase polyphase filter; its band edge and delay change the
cleaner's and the detector's inputs enough to flip some of the detector's
calls, so measurements of what the engine reports go through this copy.
"""
import ctypes
import ctypes.util

import numpy as np

HEADROOM = 1024


def _library():
    lib = ctypes.CDLL(ctypes.util.find_library("resample") or "libresample.so")
    lib.resample_open.restype = ctypes.c_void_p
    lib.resample_open.argtypes = [ctypes.c_int, ctypes.c_double, ctypes.c_double]
    floats = ctypes.POINTER(ctypes.c_float)
    lib.resample_process.restype = ctypes.c_int
    lib.resample_process.argtypes = [ctypes.c_void_p, ctypes.c_double, floats, ctypes.c_int, ctypes.c_int,
                                     ctypes.POINTER(ctypes.c_int), floats, ctypes.c_int]
    lib.resample_close.argtypes = [ctypes.c_void_p]
    return lib


_LIB = _library()


def _pointer(a, at=0):
    return ctypes.cast(a.ctypes.data + 4 * at, ctypes.POINTER(ctypes.c_float))


def engine_resample(x, rate_in, rate_out, frame_ms=10):
    """x (16-bit scale) at rate_in, cut in stream frames of frame_ms (a partial last frame is dropped), as the
    engine converts it to rate_out: each frame gives trunc(frame samples * rate_out / rate_in) samples, the
    first one padded at its start with what the converter has not produced yet; clamped to the 16-bit range."""
    x = np.asarray(x, np.float32)
    if rate_in == rate_out:
        return np.clip(x, -32768, 32767)
    factor = rate_out / rate_in
    n = rate_in * frame_ms // 1000
    b = int(n * factor)
    handle = _LIB.resample_open(1, factor, factor)
    if not handle:
        raise RuntimeError("libresample: resample_open failed")
    buffer, kept, first, out = np.zeros(HEADROOM + b, np.float32), 0, True, []
    try:
        for at in range(0, len(x) - n + 1, n):
            frame = np.ascontiguousarray(x[at:at + n])
            used = produced = 0
            while True:
                now = ctypes.c_int(0)
                result = _LIB.resample_process(handle, factor, _pointer(frame, used), n - used, 0, ctypes.byref(now),
                                               _pointer(buffer, kept + produced), len(buffer) - kept - produced)
                used += now.value
                if result < 0:
                    break
                produced += result
                if result == 0 and (used >= n or now.value == 0):
                    break
            y = np.zeros(b, np.float32)
            if produced:
                if first:
                    first = False
                    padding = max(0, b + 1 - produced)
                    taken = b - padding
                    y[padding:] = buffer[:taken]
                    kept = produced - taken
                else:
                    available = kept + produced
                    taken = min(available, b)
                    y[:taken] = buffer[:taken]
                    kept = available - taken
                buffer[:kept] = buffer[taken:taken + kept].copy()
            out.append(y)
    finally:
        _LIB.resample_close(handle)
    return np.clip(np.concatenate(out) if out else np.zeros(0, np.float32), -32768, 32767)
