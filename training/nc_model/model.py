"""The noise-cancellation network: causal, one hop at a time, all context in state tensors.

Per hop it reads the level-normalised log power of the 481 bins and the
complex values of the 150 low bins, and returns a gain per bin and 5 × 150
complex deep-filter coefficients (oldest frame first). Only the lowest
`df_bins` bins, where the harmonics of voiced speech are resolved, get learned
filter coefficients; the bins above them up to 150 keep the identity filter
and so just take their gain.

    log power ─ band pooling (32 ERB-like bands) ─ running mean ─┐
    complex low bins ─ running level norm ───────────────────────┴─ grouped encoder GRU ─┬─ gain GRU → 32 gains → 481 bins
                                                                                          └─ filter GRU → 5 × df_bins coefficients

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
    nd_df: int = 150                # complex bins in and filter coefficients out (the pipeline's interface)
    df_bins: int = 96               # bins whose filter is learned; the rest keep the identity
    df_order: int = 5
    band_embed: int = 64
    low_embed: int = 128
    encoder: int = 256
    encoder_groups: int = 2
    decoder: int = 128
    gain_skip: bool = True          # the gain layer also reads the encoder's output
    norm_tau_s: float = 1.0
    band_mean_init: float = 120.0   # typical band log power at trainVolume (10·ln units)
    band_scale: float = 40.0
    low_mean_init: float = 150.0


# Named configurations: the grouped network, and the wide one of full-width GRUs
# with a learned filter on all 150 low bins.
NETWORKS = {
    "grouped": NetConfig(),
    "wide": NetConfig(df_bins=150, band_embed=128, low_embed=128, encoder=256, encoder_groups=1, decoder=256,
                      gain_skip=False),
}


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


def gru_step(x, h, weight_ih, weight_hh, bias_ih, bias_hh):
    """One step of a GRU written out in plain operators, as the streaming reference runs it."""
    ir, iz, inn = (x @ weight_ih.t() + bias_ih).chunk(3, -1)
    hr, hz, hn = (h @ weight_hh.t() + bias_hh).chunk(3, -1)
    r = torch.sigmoid(ir + hr)
    z = torch.sigmoid(iz + hz)
    n = torch.tanh(inn + r * hn)
    return (1 - z) * n + z * h


class GroupedGru(nn.Module):
    """`groups` independent GRUs, each on its slice of the input and of the state.

    Costs 1/groups of a full GRU of the same width; the layers after it mix the groups.
    """

    def __init__(self, inputs, hidden, groups=1):
        super().__init__()
        if inputs % groups or hidden % groups:
            raise ValueError("inputs and hidden must be multiples of groups")
        self.groups = groups
        self.grus = nn.ModuleList(nn.GRU(inputs // groups, hidden // groups, batch_first=True)
                                  for _ in range(groups))

    def forward(self, x):
        """Whole sequences [batch, hops, inputs] → outputs [batch, hops, hidden]."""
        return torch.cat([g(part)[0] for g, part in zip(self.grus, x.chunk(self.groups, -1))], -1)

    def step(self, x, h):
        return torch.cat([gru_step(part, state, g.weight_ih_l0, g.weight_hh_l0, g.bias_ih_l0, g.bias_hh_l0)
                          for g, part, state in zip(self.grus, x.chunk(self.groups, -1), h.chunk(self.groups, -1))],
                         -1)

    def multiply_adds(self):
        return sum(3 * g.hidden_size * (g.input_size + g.hidden_size) for g in self.grus)


class NcNet(nn.Module):
    def __init__(self, config=NetConfig()):
        super().__init__()
        c = self.config = config
        self.register_buffer("pool", torch.from_numpy(erb_bands(BINS, c.bands)))
        expand = (self.pool > 0).float().t().contiguous()  # [bins, bands]: each bin takes its band's gain
        self.register_buffer("expand", expand)
        self.alpha = float(np.exp(-HOP / (RATE * c.norm_tau_s)))
        self.band_in = nn.Sequential(nn.Linear(c.bands, c.band_embed), nn.ReLU())
        self.low_in = nn.Sequential(nn.Linear(2 * c.nd_df, c.low_embed), nn.ReLU())
        self.encoder = GroupedGru(c.band_embed + c.low_embed, c.encoder, c.encoder_groups)
        self.gain_gru = GroupedGru(c.encoder, c.decoder)
        self.gain_out = nn.Linear(c.encoder * c.gain_skip + c.decoder, c.bands)
        self.df_gru = GroupedGru(c.encoder, c.decoder)
        self.df_out = nn.Linear(c.decoder, 2 * c.df_order * c.df_bins)
        nn.init.zeros_(self.df_out.weight)
        nn.init.zeros_(self.df_out.bias)
        nn.init.constant_(self.gain_out.bias, 2.0)
        identity = torch.zeros(c.df_order, c.nd_df, 2)
        identity[-1, :, 0] = 1.0
        self.register_buffer("df_identity", identity)

    # State tensors, in export order: band mean, low-bin level, three GRU states.
    def state_shapes(self):
        c = self.config
        return [(1, c.bands), (1, c.nd_df), (1, c.encoder), (1, c.decoder), (1, c.decoder)]

    def multiply_adds(self):
        """Multiply-adds of the matrix products per hop."""
        linear = sum(m.in_features * m.out_features for m in self.modules() if isinstance(m, nn.Linear))
        grus = sum(m.multiply_adds() for m in self.modules() if isinstance(m, GroupedGru))
        return linear + grus + BINS * self.config.bands

    def _inputs(self, band_power, complex_features, band_mean, low_mean):
        """Encoder input from one or more hops and the running means (deviation form).

        The two embeddings are interleaved by halves so that every encoder group sees both.
        """
        c = self.config
        bands = (band_power - (band_mean + c.band_mean_init)) / c.band_scale
        level = torch.exp(-(low_mean + c.low_mean_init) / 20)
        level = torch.stack((level, level), -1).flatten(-2)  # one level per re, im pair
        low = torch.clamp(complex_features * level, -20.0, 20.0)
        parts = zip(self.band_in(bands).chunk(c.encoder_groups, -1), self.low_in(low).chunk(c.encoder_groups, -1))
        return torch.cat([t for pair in parts for t in pair], -1)

    def _outputs(self, encoded, gain_hidden, df_hidden, leading):
        """Gain per bin and coefficients [*leading, df_order, nd_df, 2]: the learned low bins, identity above."""
        c = self.config
        gain_in = torch.cat([encoded, gain_hidden], -1) if c.gain_skip else gain_hidden
        mask = torch.sigmoid(self.gain_out(gain_in)) @ self.expand.t()
        learned = self.df_out(df_hidden).reshape(*leading, c.df_order, c.df_bins, 2)
        padded = torch.nn.functional.pad(learned, (0, 0, 0, c.nd_df - c.df_bins))
        return mask, padded + self.df_identity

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
        band_mean = self._running(band_power, c.band_mean_init)
        low_mean = self._running(log_power[..., :c.nd_df], c.low_mean_init)
        e = self.encoder(self._inputs(band_power, complex_features, band_mean, low_mean))
        mask, coefficients = self._outputs(e, self.gain_gru(e), self.df_gru(e), e.shape[:-1])
        return mask, torch.view_as_complex(coefficients.contiguous())

    def step(self, log_power, complex_features, band_mean, low_mean, h_enc, h_gain, h_df):
        """One hop, batch 1, as the streaming reference runs it (`graph.py` builds the same as the exported graph).

        Returns mask [1, BINS], coefficients [1, 2·P·n] and states.
        """
        c = self.config
        a = self.alpha
        band_power = log_power @ self.pool.t()
        band_mean = a * band_mean + (1 - a) * (band_power - c.band_mean_init)
        low_mean = a * low_mean + (1 - a) * (log_power[..., :c.nd_df] - c.low_mean_init)
        h_enc = self.encoder.step(self._inputs(band_power, complex_features, band_mean, low_mean), h_enc)
        h_gain = self.gain_gru.step(h_enc, h_gain)
        h_df = self.df_gru.step(h_enc, h_df)
        mask, coefficients = self._outputs(h_enc, h_gain, h_df, (1,))
        return mask, coefficients.reshape(1, 2 * c.df_order * c.nd_df), band_mean, low_mean, h_enc, h_gain, h_df


def weights(net):
    """What a weights file holds: the network's configuration and its parameters."""
    return {"config": dataclasses.asdict(net.config), "model": net.state_dict()}


def from_weights(saved):
    """The network of a weights file (or of a training checkpoint, which holds the same two entries)."""
    net = NcNet(NetConfig(**saved["config"]))
    net.load_state_dict(saved["model"])
    return net
