"""Synthetic stationary and low-frequency noise: coloured noise, rumble, engines, fans, mains hum.

Every generator returns float32 noise of zero mean and unit power (before an
optional hum and slow level changes); `stationary_noise` draws one of them.
"""
import numpy as np
from scipy.signal import butter, sosfilt

SLOPE_DB_PER_OCTAVE = (-9.0, 3.0)
MAINS_HZ = (50.0, 60.0)
# (name, share) of the stationary family `stationary_noise` draws from, and of its low-frequency part.
KINDS = (("coloured", 0.35), ("rumble", 0.2), ("engine", 0.15), ("fan", 0.15), ("rumble and hiss", 0.15))
LOW_FREQUENCY_KINDS = (("deep coloured", 0.2), ("rumble", 0.3), ("engine", 0.2), ("fan", 0.1),
                       ("rumble and hiss", 0.1), ("hum", 0.1))


def _unit(x):
    """x without its mean, at unit power."""
    x = x - np.mean(x)
    return (x / (np.std(x) + 1e-12)).astype(np.float32)


def _sloped(rng, length, fs, slope_db_per_octave):
    freqs = np.fft.rfftfreq(length, 1 / fs)
    shape = np.zeros(freqs.size)
    shape[1:] = (freqs[1:] / 1000) ** (slope_db_per_octave / (20 * np.log10(2)))   # no DC: zero mean
    spectrum = (rng.standard_normal(freqs.size) + 1j * rng.standard_normal(freqs.size)) * shape
    return _unit(np.fft.irfft(spectrum, length))


def _smooth(rng, length, fs, rate_hz):
    """Zero-mean random wander of unit deviation whose changes take about 1/rate_hz seconds."""
    points = max(int(length / fs * rate_hz) + 3, 4)
    knots = rng.standard_normal(points)
    wander = np.interp(np.linspace(0, points - 3, length), np.arange(points), knots)
    return (wander - wander.mean()) / (wander.std() + 1e-12)


def slow_level(rng, length, fs, depth_db):
    """A gain that wanders by about ±depth_db over seconds (wind gusts, passing traffic)."""
    return 10 ** (depth_db * _smooth(rng, length, fs, rng.uniform(0.2, 1.5)) / 20)


def coloured(rng, length, fs):
    """Gaussian noise whose spectrum falls or rises by -9..+3 dB per octave (-6 is brown, -3 pink)."""
    return _sloped(rng, length, fs, rng.uniform(*SLOPE_DB_PER_OCTAVE))


def brown_noise(rng, length, fs):
    """Noise whose power falls by 6 dB per octave."""
    return _sloped(rng, length, fs, -6.0)


def deep_coloured(rng, length, fs):
    """Coloured noise falling by 5-9 dB per octave: most of its power below a few hundred hertz."""
    return _sloped(rng, length, fs, rng.uniform(SLOPE_DB_PER_OCTAVE[0], -5.0))


def rumble(rng, length, fs):
    """Noise below a 30-200 Hz corner (road, air conditioning, wind on a microphone), often gusting."""
    sos = butter(int(rng.integers(2, 5)), rng.uniform(30.0, 200.0), fs=fs, output="sos")
    x = sosfilt(sos, _sloped(rng, length, fs, rng.uniform(-6.0, 0.0)))
    if rng.random() < 0.5:
        x = x * slow_level(rng, length, fs, rng.uniform(3.0, 10.0))
    return _unit(x)


def _harmonics(rng, length, fs, fundamental_hz, count, drift):
    """A harmonic series whose fundamental drifts by up to ±drift (a share), amplitudes falling with order."""
    t_freq = fundamental_hz * (1 + drift * _smooth(rng, length, fs, rng.uniform(0.1, 0.5)))
    phase = 2 * np.pi * np.cumsum(t_freq) / fs
    fall = rng.uniform(0.5, 1.5)
    out = np.zeros(length)
    for h in range(1, count + 1):
        if fundamental_hz * h < fs / 2 - 500:
            out += rng.uniform(0.3, 1.0) / h ** fall * np.sin(h * phase + rng.uniform(0, 2 * np.pi))
    return out


def engine(rng, length, fs):
    """An idling or cruising engine: a drifting 20-90 Hz harmonic series over rumble."""
    tones = _unit(_harmonics(rng, length, fs, rng.uniform(20.0, 90.0), 12, rng.uniform(0.0, 0.08)))
    return _unit(tones + rng.uniform(0.3, 1.5) * rumble(rng, length, fs))


def fan(rng, length, fs):
    """A fan or air handler: its blade-pass tone (60-300 Hz) with harmonics, over broadband hiss."""
    tones = _unit(_harmonics(rng, length, fs, rng.uniform(60.0, 300.0), 6, rng.uniform(0.0, 0.02)))
    return _unit(tones * rng.uniform(0.2, 1.0) + _sloped(rng, length, fs, rng.uniform(-4.0, 1.0)))


def rumble_and_hiss(rng, length, fs):
    """Rumble below 200 Hz and hiss above 2-5 kHz at comparable power, little in between."""
    hiss = sosfilt(butter(2, rng.uniform(2000.0, 5000.0), btype="high", fs=fs, output="sos"),
                   _sloped(rng, length, fs, rng.uniform(-3.0, 3.0)))
    return _unit(rumble(rng, length, fs) + _unit(hiss) * 10 ** (rng.uniform(-6.0, 6.0) / 20))


def mains_hum(rng, length, fs):
    """Hum at 50 or 60 Hz with harmonics to the fifth, odd ones often stronger (rectified supplies)."""
    mains = rng.choice(MAINS_HZ)
    t = np.arange(length) / fs
    odd = rng.uniform(1.0, 3.0)
    hum = sum(rng.uniform(0, 1) / h * (odd if h % 2 else 1.0) * np.sin(2 * np.pi * mains * h * t
                                                                       + rng.uniform(0, 2 * np.pi))
              for h in range(1, 6))
    return _unit(hum)


def hum(rng, length, fs):
    """Mains hum over faint hiss 20-40 dB below it."""
    return _unit(mains_hum(rng, length, fs) + _sloped(rng, length, fs, 0.0) * 10 ** (-rng.uniform(20, 40) / 20))


GENERATORS = {"coloured": coloured, "deep coloured": deep_coloured, "rumble": rumble, "engine": engine,
              "fan": fan, "rumble and hiss": rumble_and_hiss, "hum": hum}


def stationary_noise(rng, length, fs, kinds=KINDS):
    """One stationary or low-frequency noise drawn from kinds ((name, share), ...): (float32 of zero
    mean and unit power, its name).

    A third carry mains hum at -10..+10 dB relative to it; a third drift slowly in level by up to ±6 dB."""
    names, shares = zip(*kinds)
    name = names[rng.choice(len(names), p=np.array(shares) / sum(shares))]
    x = GENERATORS[name](rng, length, fs)
    if rng.random() < 1 / 3:
        x = x + mains_hum(rng, length, fs) * 10 ** (rng.uniform(-10, 10) / 20)
        name += " with hum"
    if rng.random() < 1 / 3:
        x = x * slow_level(rng, length, fs, rng.uniform(1.0, 6.0))
    return _unit(x), name

