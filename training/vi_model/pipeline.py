"""The classic pipeline around the network, as the engine runs it at 32 kHz.

Frames of 960 samples every 480 (the first one half silence), a Vorbis window,
an unscaled real DFT, bin powers 0..479 scaled by the loudness gain, 150 bands,
log(power + 1000), the four newest band vectors normalised per band; the 150
network outputs, squared, become the mask of bins 0..479 (the Nyquist bin gets 0), bins
0..2 all take the smallest of their three gains (`flatten_dc_lobe`), then inverse DFT
(scaled by 1/N), the window again and overlap-add.

These numpy functions are the reference the engine must match; differentiable.py
holds the torch copy used in training. Samples are in 16-bit scale.
"""
import math

import numpy as np

RATE = 32000
STEP = 480
FRAME = 2 * STEP
BINS = FRAME // 2 + 1
RANGE_START, RANGE_END = 0, 480
COMPRESS_RATE = 3
BANDS = 150
FRAME_COUNT = 4
FEATURES = FRAME_COUNT * BANDS
LPS_EPS = 1000.0
RESCALE_EN = 100.0
RESCALE_AMPL = 2000.0
RESCALE_CAPACITY = 3 * RATE // STEP
# The bins over which the Vorbis window spreads a constant signal (bin 3 is 39 dB below bin 0).
DC_LOBE_BINS = 3


def vorbis_window(n=FRAME):
    i = np.arange(n, dtype=np.float64)
    return np.sin(np.pi / 2 * np.sin(np.pi * i / n) ** 2).astype(np.float32)


def band_edges(length=RANGE_END - RANGE_START, rate=COMPRESS_RATE):
    """(first bin, width) of each band, bins counted from the range start."""
    b = 2 ** (rate + 1)
    singles = 2 * length // b
    edges = [(k, 1) for k in range(singles)]
    start, width, width_start = singles, 2, singles
    while start < length:
        edges.append((start, width))
        start += width
        if start >= 2 * width_start:
            width, width_start = width * 2, start
    return edges


def band_matrix():
    """{BANDS, 480}: 1 where a bin belongs to a band (sums bins into bands, or spreads bands over bins)."""
    m = np.zeros((BANDS, RANGE_END - RANGE_START), np.float32)
    for k, (start, width) in enumerate(band_edges()):
        m[k, start:start + width] = 1
    return m


def flatten_dc_lobe(mask):
    """{..., BINS} masks whose first DC_LOBE_BINS bins all take the smallest of their values: a mask that differs
    across them turns DC and infrasound into a ripple at the hop rate (66.7 Hz), louder than the noise there."""
    mask = np.array(mask, np.float32)
    mask[..., :DC_LOBE_BINS] = mask[..., :DC_LOBE_BINS].min(axis=-1, keepdims=True)
    return mask


def frames(x):
    """{K, FRAME} analysis frames of a signal, the first starting one step before it."""
    padded = np.concatenate([np.zeros(STEP, np.float32), np.asarray(x, np.float32)])
    count = max((len(padded) - FRAME) // STEP + 1, 0)
    idx = np.arange(count)[:, None] * STEP + np.arange(FRAME)[None, :]
    return padded[idx]


def loudness_gains(raw_frames):
    """Per-frame feature gain ampl/sqrt(mean energy of the recent loud frames)."""
    energy = np.mean(np.square(raw_frames, dtype=np.float64), axis=1)
    history = [RESCALE_AMPL ** 2]
    ring = 0
    gains = np.ones(len(energy), np.float32)
    for k, e in enumerate(energy):
        if e >= RESCALE_EN:
            if len(history) < RESCALE_CAPACITY:
                history.append(e)
            else:
                history[ring] = e
                ring = (ring + 1) % RESCALE_CAPACITY
        average = np.float32(sum(history) / len(history))
        if average > 1e-6:
            gains[k] = np.float32(RESCALE_AMPL / math.sqrt(average))
    return gains


def log_bands(spectrum, gains, start=RANGE_START, end=RANGE_END):
    """numpy: {K, BANDS} log band powers of bins start..end-1 of a {K, BINS} spectrum."""
    power = np.square(np.abs(spectrum[:, start:end]) * gains[:, None])
    return np.log(power @ band_matrix().T + LPS_EPS).astype(np.float32)


def stack(logs):
    """{K, FEATURES}: the four newest band vectors per frame, oldest first (log of silence before the start)."""
    pad = np.full((FRAME_COUNT - 1, logs.shape[-1]), math.log(LPS_EPS), np.float32)
    padded = np.concatenate([pad, logs])
    return np.concatenate([padded[i:i + len(logs)] for i in range(FRAME_COUNT)], axis=1)
