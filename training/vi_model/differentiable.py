"""The classic pipeline in torch: features and synthesis for batches, differentiable from the gains on."""
import math

import numpy as np
import torch

from .pipeline import (BINS, DC_LOBE_BINS, FRAME, FRAME_COUNT, LPS_EPS, RANGE_END, RANGE_START, STEP, band_matrix,
                       vorbis_window)


class Pipeline(torch.nn.Module):
    """Differentiable features and synthesis for batches of equal-length signals."""

    def __init__(self, mu, sd):
        super().__init__()
        self.register_buffer("window", torch.from_numpy(vorbis_window()))
        self.register_buffer("bands", torch.from_numpy(band_matrix()))
        self.register_buffer("mu", torch.as_tensor(np.tile(mu, FRAME_COUNT), dtype=torch.float32))
        self.register_buffer("sd", torch.as_tensor(np.tile(sd, FRAME_COUNT), dtype=torch.float32))

    def analyse(self, x):
        """{B, N} signals -> {B, K, BINS} complex spectra of the windowed frames."""
        padded = torch.nn.functional.pad(x, (STEP, 0))
        framed = padded.unfold(-1, FRAME, STEP) * self.window
        return torch.fft.rfft(framed)

    def band_energies(self, spectrum, gains=None):
        """{B, K, BANDS} band energies of spectra, after per-frame loudness gains {B, K} if given."""
        magnitude = spectrum[..., RANGE_START:RANGE_END].abs()
        if gains is not None:
            magnitude = magnitude * gains[..., None]
        return magnitude ** 2 @ self.bands.T

    def features(self, spectrum, gains):
        """Network inputs {B, K, FEATURES} from spectra and per-frame loudness gains {B, K}."""
        logs = torch.log(self.band_energies(spectrum, gains) + LPS_EPS)
        pad = torch.full_like(logs[:, :FRAME_COUNT - 1], math.log(LPS_EPS))
        padded = torch.cat([pad, logs], dim=1)
        k = logs.shape[1]
        stacked = torch.cat([padded[:, i:i + k] for i in range(FRAME_COUNT)], dim=-1)
        return (stacked - self.mu) / self.sd

    def synthesise(self, spectrum, gains):
        """Applies band gains {B, K, BANDS} (squared, spread over the filtered bins, the others zero, the DC lobe
        flattened as pipeline.flatten_dc_lobe does) and overlap-adds:
        the {B, (K - 1) * STEP} completed samples, aligned with the input."""
        mask = (gains ** 2) @ self.bands
        mask = torch.nn.functional.pad(mask, (RANGE_START, BINS - RANGE_END))
        lobe = mask[..., :DC_LOBE_BINS].amin(dim=-1, keepdim=True).expand(*mask.shape[:-1], DC_LOBE_BINS)
        mask = torch.cat([lobe, mask[..., DC_LOBE_BINS:]], dim=-1)
        out = torch.fft.irfft(spectrum * mask, n=FRAME) * self.window
        y = out[:, 1:, :STEP] + out[:, :-1, STEP:]
        return y.reshape(y.shape[0], -1)
