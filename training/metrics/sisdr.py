"""Scale-invariant signal-to-distortion ratio (Le Roux et al., 2019)."""
import numpy as np

_EPS = 1e-12


def si_sdr(estimate, reference):
    """SI-SDR in dB of estimate against reference (equal-length 1-D signals)."""
    s = np.asarray(reference, dtype=np.float64)
    s_hat = np.asarray(estimate, dtype=np.float64)
    if s.shape != s_hat.shape:
        raise ValueError(f"length mismatch: {s_hat.shape} vs {s.shape}")
    s = s - s.mean()
    s_hat = s_hat - s_hat.mean()
    target = (np.dot(s_hat, s) / (np.dot(s, s) + _EPS)) * s
    distortion = s_hat - target
    return 10 * np.log10((np.dot(target, target) + _EPS) / (np.dot(distortion, distortion) + _EPS))
