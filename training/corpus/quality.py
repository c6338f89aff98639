"""Measurements that decide whether a decoded speech clip is clean enough."""
import numpy as np

FRAME = 640  # 20 ms at 32 kHz


def clipped_fraction(x, level=0.99):
    """Share of samples at or beyond `level` of full scale (decoded before any gain)."""
    return float(np.mean(np.abs(x) >= level)) if len(x) else 0.0


def frame_levels_db(x, frame=FRAME):
    n = len(x) // frame
    if n == 0:
        return np.array([-200.0])
    frames = x[:n * frame].reshape(n, frame).astype(np.float64)
    return 10 * np.log10(np.mean(frames ** 2, axis=1) + 1e-20)


def estimated_snr_db(x):
    """Loud-frame level (95th percentile) over noise floor (5th percentile) of 20-ms frames.

    Frames of digital silence are left out of the floor: they hold no noise.
    """
    levels = frame_levels_db(x)
    floor_frames = levels[levels > -100]
    if floor_frames.size == 0:
        return 0.0
    return float(np.percentile(levels, 95) - np.percentile(floor_frames, 5))


def bandwidth_hz(x, fs, drop_db=50.0, nfft=1024):
    """Highest frequency whose long-term level is within drop_db of the speech band's peak.

    The long-term spectrum is averaged over active frames (within 30 dB of the
    loudest); the reference is its maximum between 200 Hz and 4 kHz. The result
    is rounded down to 250 Hz.
    """
    hop = nfft // 2
    n = 1 + (len(x) - nfft) // hop
    if n < 1:
        return 0.0
    idx = np.arange(nfft)[None, :] + hop * np.arange(n)[:, None]
    frames = x[idx] * np.hanning(nfft)
    power = np.abs(np.fft.rfft(frames, axis=1)) ** 2
    energy = 10 * np.log10(power.sum(axis=1) + 1e-20)
    ltas = 10 * np.log10(power[energy > energy.max() - 30].mean(axis=0) + 1e-20)
    freqs = np.fft.rfftfreq(nfft, 1 / fs)
    ref = ltas[(freqs >= 200) & (freqs <= 4000)].max()
    above = np.nonzero(ltas > ref - drop_db)[0]
    return float(np.floor(freqs[above[-1]] / 250) * 250)
