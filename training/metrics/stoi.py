"""Short-time objective intelligibility (Taal, Hendriks, Heusdens, Jensen, 2011).

Both signals are resampled to 10 kHz, frames where the clean signal is more than
40 dB below its loudest frame are removed from both, and 256-sample Hann frames
(50 % overlap, 512-point DFT) are grouped into 15 one-third-octave bands from
150 Hz. Over 384-ms segments (30 frames) the processed band envelope is scaled
to the clean one's energy, clipped at a -15 dB signal-to-distortion bound, and
correlated with the clean envelope; STOI is the mean correlation.
"""
import math

import numpy as np
from scipy.signal import resample_poly

FS = 10000
FRAME = 256
NFFT = 512
BANDS = 15
LOWEST_CENTRE = 150.0
SEGMENT = 30
BETA_DB = -15.0
DYNAMIC_RANGE_DB = 40.0


def third_octave_matrix(fs=FS, nfft=NFFT, bands=BANDS, lowest=LOWEST_CENTRE):
    """(bands, nfft/2+1) 0/1 matrix grouping DFT bins into one-third-octave bands."""
    freqs = np.arange(nfft // 2 + 1) * fs / nfft
    k = np.arange(bands)
    lower = lowest * 2.0 ** ((2 * k - 1) / 6)
    upper = lowest * 2.0 ** ((2 * k + 1) / 6)
    matrix = np.zeros((bands, freqs.size))
    for b in range(bands):
        lo = np.argmin(np.abs(freqs - lower[b]))
        hi = np.argmin(np.abs(freqs - upper[b]))
        matrix[b, lo:hi] = 1.0
    return matrix


def _window():
    # Hann without its zero end points, as in the published reference code.
    return np.hanning(FRAME + 2)[1:-1]


def _frames(x):
    hop = FRAME // 2
    count = 1 + (len(x) - FRAME) // hop
    idx = np.arange(FRAME)[None, :] + hop * np.arange(max(count, 0))[:, None]
    return x[idx] * _window()


def _remove_silent_frames(x, y):
    fx, fy = _frames(x), _frames(y)
    energy = 20 * np.log10(np.linalg.norm(fx, axis=1) + np.finfo(float).eps)
    keep = energy > energy.max() - DYNAMIC_RANGE_DB
    return _overlap_add(fx[keep]), _overlap_add(fy[keep])


def _overlap_add(frames):
    hop = FRAME // 2
    out = np.zeros(hop * (len(frames) - 1) + FRAME) if len(frames) else np.zeros(0)
    for i, frame in enumerate(frames):
        out[i * hop:i * hop + FRAME] += frame
    return out


def _band_envelopes(x):
    spectrum = np.abs(np.fft.rfft(_frames(x), NFFT, axis=1)) ** 2
    return np.sqrt(third_octave_matrix() @ spectrum.T)


def stoi(clean, processed, fs):
    """STOI of processed against clean (time-aligned, equal length), between 0 and 1."""
    clean = np.asarray(clean, dtype=np.float64)
    processed = np.asarray(processed, dtype=np.float64)
    if clean.shape != processed.shape:
        raise ValueError(f"length mismatch: {processed.shape} vs {clean.shape}")
    if fs != FS:
        g = math.gcd(int(fs), FS)
        clean = resample_poly(clean, FS // g, int(fs) // g)
        processed = resample_poly(processed, FS // g, int(fs) // g)
    clean, processed = _remove_silent_frames(clean, processed)
    X, Y = _band_envelopes(clean), _band_envelopes(processed)
    if X.shape[1] < SEGMENT:
        raise ValueError("signal too short for STOI: fewer than 30 active frames")
    bound = 1 + 10 ** (-BETA_DB / 20)
    eps = np.finfo(float).eps
    total, count = 0.0, 0
    for m in range(SEGMENT, X.shape[1] + 1):
        x = X[:, m - SEGMENT:m]
        y = Y[:, m - SEGMENT:m]
        alpha = np.linalg.norm(x, axis=1, keepdims=True) / (np.linalg.norm(y, axis=1, keepdims=True) + eps)
        y = np.minimum(alpha * y, bound * x)
        x = x - x.mean(axis=1, keepdims=True)
        y = y - y.mean(axis=1, keepdims=True)
        corr = (x * y).sum(axis=1) / (np.linalg.norm(x, axis=1) * np.linalg.norm(y, axis=1) + eps)
        total += corr.sum()
        count += corr.size
    return total / count
