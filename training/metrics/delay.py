"""Finding and removing a filter's fixed delay.

A filter that resamples internally (48 kHz in, 32 kHz inside) delays its
output by a fraction of a sample as well: aligned to the nearest whole sample,
a half-sample delay alone caps the output's SI-SDR against its input near
23 dB. The delay is therefore found and removed to a sixteenth of a sample.
"""
import numpy as np
from scipy.signal import fftconvolve

STEPS_PER_SAMPLE = 16


def _advance(signal, fraction):
    """signal advanced by a fraction of a sample (band-limited shift; zero-padded so nothing wraps)."""
    n = len(signal)
    size = 1 << int(np.ceil(np.log2(n + 64)))
    spectrum = np.fft.rfft(signal, size) * np.exp(2j * np.pi * np.fft.rfftfreq(size) * fraction)
    return np.fft.irfft(spectrum, size)[:n]


def estimate_delay(output, reference, max_delay):
    """Delay in samples (0..max_delay, in steps of 1/16) at which output best matches reference."""
    out = np.asarray(output, dtype=np.float64)
    ref = np.asarray(reference, dtype=np.float64)
    corr = fftconvolve(out, ref[::-1], mode="full")[len(ref) - 1:]
    lag = int(np.argmax(corr[:max_delay + 1]))
    fractions = np.arange(-STEPS_PER_SAMPLE // 2, STEPS_PER_SAMPLE // 2 + 1) / STEPS_PER_SAMPLE
    fractions = fractions[(lag + fractions >= 0) & (lag + fractions <= max_delay)]
    n = min(len(ref), len(out) - lag - 1)
    matches = [np.dot(remove_delay(out, lag + f, n), ref[:n]) for f in fractions]
    return lag + float(fractions[int(np.argmax(matches))])


def remove_delay(output, delay, length):
    """output advanced by delay samples (whole or fractional), zero-padded or cut to length."""
    whole = int(np.floor(delay))
    shifted = np.asarray(output)[whole:whole + length + 1]
    if delay != whole:
        shifted = _advance(shifted, delay - whole)
    shifted = shifted[:length]
    return np.pad(shifted, (0, length - len(shifted)))
