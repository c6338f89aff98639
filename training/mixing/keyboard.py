"""Typing noise built from single key press and release recordings."""
import numpy as np


def typing_noise(rng, keyboard, length, fs):
    """Bursts of typing (3-9 keys/s) separated by pauses, as a signal of length samples."""
    out = np.zeros(length, dtype=np.float32)
    t = rng.uniform(0, 0.5)
    burst_end = t + rng.uniform(1.0, 4.0)
    rate = rng.uniform(3, 9)
    while t < length / fs:
        press = keyboard.presses[rng.integers(len(keyboard.presses))]
        release = keyboard.releases[rng.integers(len(keyboard.releases))]
        gain = 10 ** (rng.uniform(-6, 0) / 20)
        for sound, at in ((press, t), (release, t + rng.uniform(0.05, 0.15))):
            start = int(at * fs)
            if start < length:
                piece = sound[:length - start]
                out[start:start + len(piece)] += gain * piece
        t += rng.exponential(1 / rate)
        if t > burst_end:
            t += rng.uniform(0.3, 2.5)
            burst_end = t + rng.uniform(1.0, 4.0)
            rate = rng.uniform(3, 9)
    return out
