"""Stationary synthetic noise: Gaussian noise with a random spectral slope, sometimes with hum."""
import numpy as np


def coloured_noise(rng, length, fs):
    """Noise whose spectrum falls or rises by -6..+3 dB per octave; a third carry mains hum."""
    freqs = np.fft.rfftfreq(length, 1 / fs)
    freqs[0] = freqs[1]
    slope_db_per_octave = rng.uniform(-6, 3)
    shape = (freqs / 1000) ** (slope_db_per_octave / (20 * np.log10(2)))
    spectrum = (rng.standard_normal(freqs.size) + 1j * rng.standard_normal(freqs.size)) * shape
    x = np.fft.irfft(spectrum, length)
    x /= np.std(x) + 1e-12
    if rng.random() < 1 / 3:
        mains = rng.choice([50.0, 60.0])
        t = np.arange(length) / fs
        hum = sum(rng.uniform(0, 1) / h * np.sin(2 * np.pi * mains * h * t + rng.uniform(0, 2 * np.pi))
                  for h in range(1, 6))
        x += hum * 10 ** (rng.uniform(-10, 10) / 20) / (np.std(hum) + 1e-12)
    return x.astype(np.float32)
