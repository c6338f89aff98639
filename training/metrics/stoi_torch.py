"""A differentiable STOI for training losses, computed at the signal's own rate.

Instead of resampling to 10 kHz, the frames keep the measure's durations at
the input rate (25.6 ms Hann frames, half overlap, a DFT whose bin spacing is
the measure's 10000/512 Hz), so the one-third-octave bands see the same
frequencies. Silent frames are picked from the clean signal's frame energies
and dropped from the band envelopes rather than re-framed after an
overlap-add. Otherwise it is the measure of `stoi.py`: 30-frame segments,
energy scaling, clipping at -15 dB, mean correlation.
"""
import torch

from .stoi import BETA_DB, DYNAMIC_RANGE_DB, FRAME, FS, NFFT, SEGMENT, third_octave_matrix


def _framing(rate):
    frame = int(round(FRAME * rate / FS))
    nfft = int(round(NFFT * rate / FS))
    return frame, frame // 2, nfft


def _norm(v):
    # Unlike Tensor.norm, finite gradients at zero (silent or constant envelopes).
    return (v.pow(2).sum(-1) + 1e-12).sqrt()


def _band_envelopes(x, frame, hop, nfft, bands):
    window = torch.hann_window(frame + 2, periodic=False, dtype=x.dtype)[1:-1]
    frames = x.unfold(-1, frame, hop) * window
    power = torch.fft.rfft(frames, nfft).abs() ** 2
    return (power @ bands.T).clamp_min(1e-12).sqrt().transpose(-1, -2), frames


def stoi(clean, processed, rate):
    """Per-item STOI of processed [batch, samples] against clean; differentiable in processed."""
    frame, hop, nfft = _framing(rate)
    bands = torch.from_numpy(third_octave_matrix(rate, nfft)).to(clean.dtype)
    X, clean_frames = _band_envelopes(clean, frame, hop, nfft, bands)
    Y, _ = _band_envelopes(processed, frame, hop, nfft, bands)
    with torch.no_grad():
        energy = 20 * torch.log10(clean_frames.norm(dim=-1) + 1e-12)
        active = energy > energy.max(dim=-1, keepdim=True).values - DYNAMIC_RANGE_DB
    bound = 1 + 10 ** (-BETA_DB / 20)
    scores = []
    for x, y, keep in zip(X, Y, active):
        x, y = x[:, keep], y[:, keep]
        if x.shape[1] < SEGMENT:
            scores.append(processed.new_ones(()))
            continue
        xs = x.unfold(-1, SEGMENT, 1)
        ys = y.unfold(-1, SEGMENT, 1)
        alpha = (_norm(xs) / _norm(ys)).unsqueeze(-1)
        ys = torch.minimum(alpha * ys, bound * xs)
        xs = xs - xs.mean(-1, keepdim=True)
        ys = ys - ys.mean(-1, keepdim=True)
        corr = (xs * ys).sum(-1) / (_norm(xs) * _norm(ys))
        scores.append(corr.mean())
    return torch.stack(scores)

