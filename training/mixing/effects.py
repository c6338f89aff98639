"""Signal effects for mixtures: equalisation, speed, room reverberation, band-limiting, gating, clipping."""
import numpy as np
from scipy.signal import butter, fftconvolve, resample_poly, sosfilt, sosfiltfilt

EARLY_SECONDS = 0.05    # reflections within 50 ms of the direct sound belong to an early-reflection target
DIRECT_SECONDS = 0.0025  # the direct sound of a measured response spreads over a few samples
SPEED_STEPS = 20         # speed factors are multiples of 1/20
TELEPHONE_LOW_HZ = 300.0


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


def formant_eq(rng, fs, shift=(0.85, 1.15), max_gain_db=6.0):
    """Second-order sections that move spectral weight like a shifted vocal tract: peaks near the first
    three formant regions, all moved by one random factor."""
    factor = rng.uniform(*shift)
    return np.stack([_biquad_peak(min(f * factor, fs / 3), rng.uniform(-max_gain_db, max_gain_db),
                                  rng.uniform(1.5, 3.0), fs) for f in (500.0, 1500.0, 2500.0)])


def change_speed(x, factor):
    """x played factor times faster (pitch and formants up by factor, length divided by it);
    factor is rounded to a multiple of 1/20. Returns (signal, factor used)."""
    steps = int(round(factor * SPEED_STEPS))
    if steps == SPEED_STEPS:
        return x, 1.0
    return resample_poly(x, SPEED_STEPS, steps).astype(np.float32), steps / SPEED_STEPS


def synthetic_rir(rng, fs, rt60=None, drr_db=None):
    """A room impulse response: the direct sound (1 at time 0) plus an exponentially decaying,
    progressively darker noise tail after a 2.5-10 ms gap, with the given or a random reverberation
    time (0.1-1.2 s) and direct-to-reverberant ratio (-3..15 dB)."""
    rt60 = rng.uniform(0.1, 1.2) if rt60 is None else rt60
    drr_db = rng.uniform(-3, 15) if drr_db is None else drr_db
    length = int(rt60 * fs)
    t = np.arange(length) / fs
    tail = rng.standard_normal(length) * 10 ** (-3 * t / rt60)
    tail = sosfilt(butter(2, rng.uniform(3000, 0.45 * fs), fs=fs, output="sos"), tail)
    onset = int(rng.uniform(DIRECT_SECONDS, 0.01) * fs)  # the direct sound stands alone
    tail[:onset] = 0
    tail *= 10 ** (-drr_db / 20) / (np.linalg.norm(tail) + 1e-12)
    tail[0] += 1.0
    return tail.astype(np.float32)


def rir_targets(rir, fs):
    """(direct, early) parts of a response: up to 2.5 ms and 50 ms after its largest peak."""
    peak = int(np.argmax(np.abs(rir)))
    return (rir[:peak + int(DIRECT_SECONDS * fs)].copy(), rir[:peak + int(EARLY_SECONDS * fs)].copy())


def reverberate(x, rir):
    return fftconvolve(x, rir)[:len(x)].astype(np.float32)


def band_limit(x, fs, cutoff_hz):
    """Zero-phase low-pass at cutoff_hz (keeps the signal aligned with its target); a telephone band
    (cutoff 3400 Hz) also loses what lies below 300 Hz."""
    if cutoff_hz >= fs / 2:
        return x
    if cutoff_hz <= 3400:
        sos = butter(8, (TELEPHONE_LOW_HZ, cutoff_hz), btype="bandpass", fs=fs, output="sos")
    else:
        sos = butter(8, cutoff_hz, fs=fs, output="sos")
    return sosfiltfilt(sos, x).astype(np.float32)


def gate(rng, length, fs, on_seconds=(0.2, 2.0), off_seconds=(0.2, 2.0), ramp_seconds=0.02):
    """A 0..1 envelope switching a noise on and off at random, with short raised-cosine ramps."""
    env = np.zeros(length, np.float32)
    t, on = 0, rng.random() < 0.5
    while t < length:
        n = int(rng.uniform(*(on_seconds if on else off_seconds)) * fs)
        env[t:t + n] = float(on)
        t, on = t + n, not on
    ramp = np.hanning(2 * int(ramp_seconds * fs) + 1)
    return fftconvolve(env, ramp / ramp.sum(), mode="same").clip(0.0, 1.0).astype(np.float32)


def hard_clip(x, drive_db):
    """x clipped at drive_db below its peak."""
    level = np.max(np.abs(x)) * 10 ** (-drive_db / 20)
    return np.clip(x, -level, level).astype(np.float32)
