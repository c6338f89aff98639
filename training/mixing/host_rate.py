"""Audio as a host at a lower sample rate hands it to the library.

A host at 8, 16 or 24 kHz sends 16-bit samples that hold nothing above half
its rate; the engine brings them to the pipelines' 32 kHz with its own
converter (libresample, one stream frame at a time), so the networks see
bands that are empty but for the converter's leakage. `through_host_rate`
makes that input from a 32 kHz training signal: down to the host's rate by a
polyphase filter (as a host's own converter), rounded to 16-bit steps, and up
again through the engine's converter. A target takes the same road without
the rounding, so it holds only the band the host sent and stays aligned with
the input.
"""
import math

import numpy as np
from scipy.signal import resample_poly

from ..vi_model.engine_resampler import engine_resample

HOST_RATES = (8000, 16000, 24000)
FRAME_MS = 10


def through_host_rate(x, host_rate, rate=32000, quantise=True):
    """x (16-bit scale, float) at `rate`, as the engine passes it on from a host at `host_rate`; same length.

    The engine's converter delays its output by a few samples; the signal is
    padded at its end by two stream frames so that nothing is cut off, and the
    result is cut to the input's length.
    """
    x = np.asarray(x, np.float32)
    g = math.gcd(host_rate, rate)
    low = resample_poly(x, host_rate // g, rate // g).astype(np.float32)
    if quantise:
        low = np.clip(np.round(low), -32768, 32767)
    low = np.pad(low, (0, 2 * host_rate * FRAME_MS // 1000))
    up = engine_resample(low, host_rate, rate, FRAME_MS)
    return np.pad(up, (0, max(0, len(x) - len(up))))[:len(x)].astype(np.float32)


def as_host_sends(noisy, targets, bandwidth, host_rate, rate=32000):
    """(noisy, [targets], bandwidth) as a host at `host_rate` hands them over: the input rounded at the host,
    each target limited to the same band without rounding, the bandwidth at most half the host's rate."""
    return (through_host_rate(noisy, host_rate, rate),
            [through_host_rate(t, host_rate, rate, quantise=False) for t in targets], min(bandwidth, host_rate / 2))


def band_limited_batch(noisy, target, bandwidth, rng, share, rates=HOST_RATES):
    """Gives a `share` of the batch's items ([items, samples], 16-bit scale) the input a host at one of `rates`
    (drawn evenly) hands the library, the target limited to the same band and the bandwidth to half the rate.

    Returns new arrays (noisy, target, bandwidth) and the host rate of each item (0: the working rate)."""
    noisy, target, bandwidth = noisy.copy(), target.copy(), np.asarray(bandwidth, np.float32).copy()
    host = np.zeros(len(noisy), np.int64)
    if share <= 0:  # draws nothing, so that runs without host rates see the batches they always saw
        return noisy, target, bandwidth, host
    chosen = np.flatnonzero(rng.random(len(noisy)) < share)
    for i in chosen:
        host[i] = rates[rng.integers(len(rates))]
        noisy[i], (target[i],), bandwidth[i] = as_host_sends(noisy[i], [target[i]], bandwidth[i], int(host[i]))
    return noisy, target, bandwidth, host
