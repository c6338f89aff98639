"""Room impulse responses from packaged files: measured WAVs and reflection lists."""
import math
import pathlib

import numpy as np
import soundfile as sf
from scipy.signal import resample_poly

MAX_SECONDS = 4.0       # longer responses are cut (the greatest measured hall decays in about 2.2 s)
MAX_REFLECTIONS = 100000
PEAK = 0.9              # stored peak: room responses are kept at a fixed scale, their gain is set on use


def read_rvb(path):
    """(times in s, gains) of a reflection list: a name line, a parameter line, the count, then 'time,gain' lines.

    Reflections later than MAX_SECONDS are left out."""
    lines = [line.strip() for line in pathlib.Path(path).read_text(encoding="latin-1").splitlines() if line.strip()]
    if len(lines) < 3:
        raise ValueError(f"{path}: reflection list too short")
    try:
        count = int(lines[2])
        if not 0 < count <= MAX_REFLECTIONS or len(lines) < 3 + count:
            raise ValueError(f"{count} reflections announced, {len(lines) - 3} present")
        pairs = np.array([[float(v) for v in line.split(",")] for line in lines[3:3 + count]])
        if pairs.shape != (count, 2):
            raise ValueError("a reflection is not 'time,gain'")
    except ValueError as e:
        raise ValueError(f"{path}: not a reflection list: {e}") from None
    times, gains = pairs[:, 0], pairs[:, 1]
    if not (np.all(np.isfinite(pairs)) and np.all(times >= 0)):
        raise ValueError(f"{path}: reflection times must be finite and not negative")
    keep = times <= MAX_SECONDS
    if not np.any(keep):
        raise ValueError(f"{path}: no reflection within {MAX_SECONDS} s")
    return times[keep], gains[keep]


def render_rvb(path, fs):
    """A reflection list as an impulse response: a direct sound of 1 at time 0, each reflection at its
    delay (after the direct sound) with its gain, scaled so the reflections carry as much energy as the
    direct sound; the direct-to-reverberant ratio is drawn when the response is used."""
    times, gains = read_rvb(path)
    rir = np.zeros(int(math.ceil(times.max() * fs)) + 2)
    np.add.at(rir, 1 + np.round(times * fs).astype(int), gains)
    rir /= np.linalg.norm(rir) + 1e-20
    rir[0] = 1.0
    return rir


def read_wav_rir(path, fs):
    """First channel of a measured response, at fs, from just before its direct sound (its largest peak)."""
    x, rate = sf.read(str(path), dtype="float64", always_2d=True)
    x = x[:, 0]
    if rate != fs:
        g = math.gcd(int(rate), int(fs))
        x = resample_poly(x, fs // g, rate // g)
    start = max(int(np.argmax(np.abs(x))) - int(0.001 * fs), 0)
    return x[start:start + int(MAX_SECONDS * fs)]


def load_room(path, input_format, fs):
    x = render_rvb(path, fs) if input_format == "rvb" else read_wav_rir(path, fs)
    peak = np.max(np.abs(x))
    if not np.isfinite(peak) or peak == 0:
        raise ValueError(f"{path}: empty room response")
    return (x * PEAK / peak).astype(np.float32)


def rt60_seconds(rir, fs):
    """Reverberation time from the Schroeder decay between -5 and -25 dB, extrapolated to 60 dB."""
    energy = np.cumsum(np.asarray(rir, np.float64)[::-1] ** 2)[::-1]
    decay = 10 * np.log10(energy / energy[0] + 1e-30)
    below = lambda db: int(np.argmax(decay <= db)) if np.any(decay <= db) else len(decay) - 1
    first, last = below(-5.0), below(-25.0)
    return 3.0 * (last - first) / fs
