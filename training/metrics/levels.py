"""Signal levels used to set SNR and speech level."""
import numpy as np

FRAME_SECONDS = 0.02
ACTIVE_RANGE_DB = 30.0


def power_db(x):
    return 10 * np.log10(np.mean(np.square(x, dtype=np.float64)) + 1e-20)


def active_power_db(x, fs):
    """Mean power in dB over the 20-ms frames within 30 dB of the loudest one.

    Pauses between words do not lower a talker's level this way.
    """
    frame = int(FRAME_SECONDS * fs)
    n = max(len(x) // frame, 1)
    frames = np.asarray(x[:n * frame], dtype=np.float64).reshape(n, -1)
    power = np.mean(frames ** 2, axis=1)
    level = 10 * np.log10(power + 1e-20)
    active = power[level > level.max() - ACTIVE_RANGE_DB]
    return 10 * np.log10(np.mean(active) + 1e-20)
