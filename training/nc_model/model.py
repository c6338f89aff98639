"""The noise-cancellation network: causal, one hop at a time, all context in state tensors.

Per hop it reads the level-normalised log power of the 481 bins and the
complex values of the 150 low bins, and returns a gain per bin and 5 × 150
complex deep-filter coefficients (oldest frame first).

    log power ─ band pooling (32 ERB-like bands) ─ running mean ─┐
    complex low bins ─ running level norm ───────────────────────┴─ encoder GRU ─┬─ gain GRU → 32 gains → 481 bins
                                                                                  └─ filter GRU → 5 × 150 coefficients

Running means start from a typical level: their state holds the deviation
from it, so the all-zero state the pipeline starts with is a valid one.
"""
import dataclasses

import numpy as np
import torch
from torch import nn

from .pipeline import BINS, HOP, RATE


@dataclasses.dataclass(frozen=True)
class NetConfig:
    bands: int = 32
    nd_df: int = 150
    df_order: int = 5
    hidden: int = 256
    embed: int = 128
    norm_tau_s: float = 1.0
    band_mean_init: float = 120.0   # typical band log power at trainVolume (10·ln units)
    band_scale: float = 40.0
    low_mean_init: float = 150.0


def erb_bands(bins=BINS, bands=32, rate=RATE, min_width=2):
    """[bands, bins] matrix averaging the bins of each of `bands` rectangular ERB-spaced bands."""
    erb = lambda f: 21.4 * np.log10(1 + 0.00437 * f)
    inverse = lambda e: (10 ** (e / 21.4) - 1) / 0.00437
    nyquist = rate / 2
    edges_hz = inverse(np.linspace(0, erb(nyquist), bands + 1))
    edges = np.round(edges_hz / nyquist * (bins - 1)).astype(int)
    # Enforce a minimum width from the bottom up, then fit to the top.
    edges[0] = 0
    for i in range(1, bands + 1):
        edges[i] = max(edges[i], edges[i - 1] + min_width)
    edges[-1] = bins
    shrink = edges[:-1] >= bins - min_width * np.arange(bands, 0, -1)
    edges[:-1] = np.where(shrink, bins - min_width * np.arange(bands, 0, -1), edges[:-1])
    matrix = np.zeros((bands, bins), np.float32)
    for b in range(bands):
        matrix[b, edges[b]:edges[b + 1]] = 1.0 / (edges[b + 1] - edges[b])
    return matrix


class Gru(nn.Module):
    """A GRU whose step is written out, so that the one-hop export uses plain operators."""

    def __init__(self, inputs, hidden):
        super().__init__()
        self.gru = nn.GRU(inputs, hidden, batch_first=True)

    def forward(self, x, h0=None):
        """Whole sequences [batch, hops, inputs] → outputs [batch, hops, hidden]."""
        return self.gru(x, h0)[0]

    def step(self, x, h):
        g = self.gru
        gi = x @ g.weight_ih_l0.t() + g.bias_ih_l0
        gh = h @ g.weight_hh_l0.t() + g.bias_hh_l0
        ir, iz, inn = gi.chunk(3, -1)
        hr, hz, hn = gh.chunk(3, -1)
        r = torch.sigmoid(ir + hr)
        z = torch.sigmoid(iz + hz)
        n = torch.tanh(inn + r * hn)
        return (1 - z) * n + z * h


class NcNet(nn.Module):
    def __init__(self, config=NetConfig()):
        super().__init__()
        c = self.config = config
        self.register_buffer("pool", torch.from_numpy(erb_bands(BINS, c.bands)))
        expand = (self.pool > 0).float().t().contiguous()  # [bins, bands]: each bin takes its band's gain
        self.register_buffer("expand", expand)
        self.alpha = float(np.exp(-HOP / (RATE * c.norm_tau_s)))
        self.band_in = nn.Sequential(nn.Linear(c.bands, c.embed), nn.ReLU())
        self.low_in = nn.Sequential(nn.Linear(2 * c.nd_df, c.embed), nn.ReLU())
        self.encoder = Gru(2 * c.embed, c.hidden)
        self.gain_gru = Gru(c.hidden, c.hidden)
        self.gain_out = nn.Linear(c.hidden, c.bands)
        self.df_gru = Gru(c.hidden, c.hidden)
        self.df_out = nn.Linear(c.hidden, 2 * c.df_order * c.nd_df)
        nn.init.zeros_(self.df_out.weight)
        nn.init.zeros_(self.df_out.bias)
        nn.init.constant_(self.gain_out.bias, 2.0)
        identity = torch.zeros(c.df_order, c.nd_df, 2)
        identity[-1, :, 0] = 1.0
        self.register_buffer("df_identity", identity.flatten())

    # State tensors, in export order: band mean, low-bin level, three GRU states.
    def state_shapes(self):
        c = self.config
        return [(1, c.bands), (1, c.nd_df), (1, c.hidden), (1, c.hidden), (1, c.hidden)]

    def _inputs(self, band_power, complex_features, band_mean, low_mean):
        """Normalised encoder input from one or more hops and the running means (deviation form)."""
        c = self.config
        bands = (band_power - (band_mean + c.band_mean_init)) / c.band_scale
        level = torch.exp(-(low_mean + c.low_mean_init) / 20)
        level = torch.stack((level, level), -1).flatten(-2)  # one level per re, im pair
        low = torch.clamp(complex_features * level, -20.0, 20.0)
        return torch.cat([self.band_in(bands), self.low_in(low)], -1)

    def _outputs(self, gain_hidden, df_hidden):
        mask = torch.sigmoid(self.gain_out(gain_hidden)) @ self.expand.t()
        coefficients = self.df_out(df_hidden) + self.df_identity
        return mask, coefficients

    def _running(self, x, init):
        """Running means over hops [batch, hops, n] in deviation form, from zero deviation.

        s[t] = a·s[t-1] + (1 - a)·(x[t] - init) = (1 - a)·a^t·Σ_{k≤t} a^-k·(x[k] - init), computed in
        double precision, which is exact enough for the few hundred hops of a training excerpt.
        """
        a = self.alpha
        t = torch.arange(x.shape[1], dtype=torch.float64).unsqueeze(-1)
        dev = (x - init).double()
        return ((1 - a) * a ** t * torch.cumsum(dev * a ** -t, 1)).to(x.dtype)

    def forward(self, log_power, complex_features):
        """Whole sequences: [batch, hops, BINS], [batch, hops, 2·nd_df] → mask, complex coefficients."""
        c = self.config
        band_power = log_power @ self.pool.t()
        low_log_power = log_power[..., :c.nd_df]
        band_mean = self._running(band_power, c.band_mean_init)
        low_mean = self._running(low_log_power, c.low_mean_init)
        x = self._inputs(band_power, complex_features, band_mean, low_mean)
        e = self.encoder(x)
        mask, coefficients = self._outputs(self.gain_gru(e), self.df_gru(e))
        coefficients = coefficients.reshape(*coefficients.shape[:-1], c.df_order, c.nd_df, 2)
        return mask, torch.view_as_complex(coefficients.contiguous())

    def step(self, log_power, complex_features, band_mean, low_mean, h_enc, h_gain, h_df):
        """One hop, batch 1: the exported graph. Returns mask [1, BINS], coefficients [1, 2·P·n] and states."""
        c = self.config
        a = self.alpha
        band_power = log_power @ self.pool.t()
        low_log_power = log_power[..., :c.nd_df]
        band_mean = a * band_mean + (1 - a) * (band_power - c.band_mean_init)
        low_mean = a * low_mean + (1 - a) * (low_log_power - c.low_mean_init)
        x = self._inputs(band_power, complex_features, band_mean, low_mean)
        h_enc = self.encoder.step(x, h_enc)
        h_gain = self.gain_gru.step(h_enc, h_gain)
        h_df = self.df_gru.step(h_enc, h_df)
        mask, coefficients = self._outputs(h_gain, h_df)
        return mask, coefficients, band_mean, low_mean, h_enc, h_gain, h_df
