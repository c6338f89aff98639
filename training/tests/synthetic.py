"""Small synthetic speech, noise and keyboard material, so tests need no corpus."""
import numpy as np

from training.mixing import Clip, KeyboardSamples, NoisePool, SpeechPool

FS = 32000


def speech_like(rng, seconds, fs=FS):
    """'Syllables' of 150-300 ms, harmonics plus breath noise, with pauses between them."""
    n = int(seconds * fs)
    out = np.zeros(n, np.float32)
    t = 0
    while t < n:
        length = int(rng.uniform(0.15, 0.3) * fs)
        f0 = rng.uniform(100, 250)
        k = np.arange(min(length, n - t))
        tone = sum(np.sin(2 * np.pi * f0 * h * k / fs) / h for h in range(1, 30))
        tone += 0.3 * rng.standard_normal(len(k))
        out[t:t + len(k)] = 0.3 * tone * np.hanning(len(k))
        t += length + int(rng.uniform(0.05, 0.2) * fs)
    return out


def speech_pool(rng, speakers=5, clips=3):
    return SpeechPool(Clip(speech_like(rng, rng.uniform(0.8, 2.0)), 1.0, 16000.0, f"voice{s}")
                      for s in range(speakers) for _ in range(clips))


def noise_pool(rng):
    white = rng.standard_normal(3 * FS).astype(np.float32) * 0.1
    hum = (0.2 * np.sin(2 * np.pi * 60 * np.arange(FS) / FS)).astype(np.float32)
    return NoisePool([Clip(white, 3.0, group="hiss"), Clip(hum, 1.0, group="hum")])


def keyboard(rng):
    click = lambda: (rng.standard_normal(800) * np.exp(-np.arange(800) / 80)).astype(np.float32)
    return KeyboardSamples([click() for _ in range(3)], [click() for _ in range(3)])
