"""Signal effects for mixtures: equalisation, room reverberation, band-limiting."""
import numpy as np
from scipy.signal import butter, fftconvolve, sosfilt, sosfiltfilt

EARLY_SECONDS = 0.05  # reflections within 50 ms of the direct sound belong to the target


def _biquad_peak(f0, gain_db, q, fs):
    a = 10 ** (gain_db / 40)
    w = 2 * np.pi * f0 / fs
    alpha = np.sin(w) / (2 * q)
    b = [1 + alpha * a, -2 * np.cos(w), 1 - alpha * a]
    den = [1 + alpha / a, -2 * np.cos(w), 1 - alpha / a]
    return np.array(b + den) / den[0]


def _biquad_shelf(f0, gain_db, fs, high):
    a = 10 ** (gain_db / 40)
    w = 2 * np.pi * f0 / fs
    alpha = np.sin(w) / 2 * np.sqrt(2)
    c, s = np.cos(w), 2 * np.sqrt(a) * alpha
    sign = -1 if high else 1
    b0 = a * ((a + 1) - sign * (a - 1) * c + s)
    b1 = 2 * sign * a * ((a - 1) - sign * (a + 1) * c)
    b2 = a * ((a + 1) - sign * (a - 1) * c - s)
    a0 = (a + 1) + sign * (a - 1) * c + s
    a1 = -2 * sign * ((a - 1) + sign * (a + 1) * c)
    a2 = (a + 1) + sign * (a - 1) * c - s
    return np.array([b0, b1, b2, a0, a1, a2]) / a0


def random_eq(rng, fs, max_gain_db=8.0):
    """Second-order sections of a random microphone/room colouration: two shelves and a peak."""
    sections = [
        _biquad_shelf(rng.uniform(80, 400), rng.uniform(-max_gain_db, max_gain_db), fs, high=False),
        _biquad_shelf(rng.uniform(2000, min(8000, fs / 2.5)), rng.uniform(-max_gain_db, max_gain_db), fs,
                      high=True),
        _biquad_peak(rng.uniform(300, min(5000, fs / 3)), rng.uniform(-max_gain_db, max_gain_db),
                     rng.uniform(0.5, 2.5), fs),
    ]
    return np.stack(sections)


def apply_eq(x, sos):
    return sosfilt(sos, x).astype(np.float32)


def synthetic_rir(rng, fs, rt60=None):
    """(full, early) room impulse responses: direct sound plus an exponentially
    decaying, progressively darker noise tail; early keeps the first 50 ms."""
    rt60 = rng.uniform(0.2, 0.9) if rt60 is None else rt60
    length = int(rt60 * fs)
    t = np.arange(length) / fs
    tail = rng.standard_normal(length) * 10 ** (-3 * t / rt60)
    tail = sosfilt(butter(2, rng.uniform(3000, 0.45 * fs), fs=fs, output="sos"), tail)
    onset = int(rng.uniform(0.002, 0.01) * fs)
    tail[:onset] = 0
    direct_to_reverb_db = rng.uniform(-3, 10)
    tail *= 10 ** (-direct_to_reverb_db / 20) / (np.linalg.norm(tail) + 1e-12)
    full = tail
    full[0] += 1.0
    early = full[:int(EARLY_SECONDS * fs)].copy()
    return full.astype(np.float32), early.astype(np.float32)


def reverberate(x, rir):
    return fftconvolve(x, rir)[:len(x)].astype(np.float32)


def band_limit(x, fs, cutoff_hz):
    """Zero-phase low-pass at cutoff_hz (keeps the signal aligned with its target)."""
    if cutoff_hz >= fs / 2:
        return x
    return sosfiltfilt(butter(8, cutoff_hz, fs=fs, output="sos"), x).astype(np.float32)
