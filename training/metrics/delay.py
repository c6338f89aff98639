"""Finding and removing a filter's fixed delay."""
import numpy as np
from scipy.signal import fftconvolve


def estimate_delay(output, reference, max_delay):
    """Lag in samples (0..max_delay) at which output best matches reference."""
    out = np.asarray(output, dtype=np.float64)
    ref = np.asarray(reference, dtype=np.float64)
    corr = fftconvolve(out, ref[::-1], mode="full")[len(ref) - 1:]
    return int(np.argmax(corr[:max_delay + 1]))


def remove_delay(output, delay, length):
    """output advanced by delay samples, zero-padded or cut to length."""
    shifted = np.asarray(output)[delay:delay + length]
    return np.pad(shifted, (0, length - len(shifted)))
