"""A differentiable copy of the DeepFilterNet pipeline around the network.

Everything the C++ pipeline does per hop at the working rate is here in
batched form: the level normalisation of the preprocessor, the features, the
gain mask and the deep filter at level 100, the inverse transform, the
synthesis window and the overlap-add. Samples are floats in 16-bit scale.

Timing: analysis frame m covers samples [(m - 1)·HOP, (m + 1)·HOP) of the
signal (the processor's input buffer starts with one hop of zeros), so
`synthesise` returns the cleaned signal aligned with its input; the streaming
pipeline outputs the same samples later by its fixed delay.
"""
import dataclasses
import json
import math

import numpy as np
import torch

RATE = 32000
FRAME = 960
HOP = 480
BINS = FRAME // 2 + 1
EPS = float(np.float32(1e-9))


@dataclasses.dataclass(frozen=True)
class PipelineConfig:
    """The processing parameters, as the container's fpConfig.json holds them."""
    train_volume: float = 2000.0
    initial_buffer_size: int = 0
    max_buffer_size: int = 200
    energy_threshold: float = 2.5e-5
    n_calculate_sum: int = 100
    nd_df: int = 150
    df_order: int = 5

    def fp_config(self):
        return {
            "dfPreprocessingParams": {
                "rescaledCoeffParams": {
                    "trainVolume": self.train_volume,
                    "initialBufferSize": self.initial_buffer_size,
                    "maxBufferSize": self.max_buffer_size,
                    "energyThreshold": self.energy_threshold,
                    "nCalculateSum": self.n_calculate_sum,
                },
                "frameLength": HOP,
                "ndDf": self.nd_df,
            },
            "dfPostprocessingParams": {"numFreqs": self.nd_df, "dfOrder": self.df_order},
            "dfGeneralParams": {"workingSampleRate": RATE, "workingFrameDuration": 1000 * FRAME // RATE,
                                "step": HOP},
        }

    def fp_config_json(self):
        return json.dumps(self.fp_config(), indent=4) + "\n"


def vorbis_window(n=FRAME):
    i = np.arange(n, dtype=np.float64)
    return np.sin(np.pi / 2 * np.sin(np.pi * i / n) ** 2).astype(np.float32)


def frames(x):
    """[batch, samples] → [batch, hops, FRAME] analysis frames; samples is a multiple of HOP."""
    padded = torch.nn.functional.pad(x, (HOP, 0))
    return padded.unfold(-1, FRAME, HOP)


def level_scales(frame_energy_sums, config=PipelineConfig()):
    """Per-frame feature scale of the preprocessor's energy history, from Σx² of each frame.

    frame_energy_sums: array [hops] (float64 or float32). The history starts with
    initialBufferSize zeros and the energy 1.0 and keeps the last maxBufferSize
    energies at or above the threshold.
    """
    e = (frame_energy_sums / config.train_volume ** 2).astype(np.float32) / np.float32(FRAME)
    history = [0.0] * config.initial_buffer_size + [1.0]
    scales = np.empty(len(e), np.float32)
    total = float(sum(history))
    for i, energy in enumerate(e):
        if energy >= config.energy_threshold:
            history.append(float(energy))
            total += float(energy)
            if len(history) > config.max_buffer_size:
                total -= history.pop(0)
        scales[i] = 1.0 / math.sqrt(max(total, 0.0) / len(history))
    return scales


def batch_level_scales(x, config=PipelineConfig()):
    """[batch, samples] tensor → [batch, hops] scales (no gradient)."""
    sums = (frames(x.detach()).double() ** 2).sum(-1).cpu().numpy()
    return torch.from_numpy(np.stack([level_scales(s, config) for s in sums])).to(x.dtype)


def analyse(x, window):
    """[batch, samples] → unscaled spectrum [batch, hops, BINS] (complex)."""
    return torch.fft.rfft(frames(x) * window, dim=-1)


def features(spectrum, scales, nd_df=150):
    """(logPower [batch, hops, BINS], complex features [batch, hops, 2·nd_df]) of the scaled spectrum."""
    s = spectrum * scales.unsqueeze(-1)
    log_power = 10 * torch.log(s.real ** 2 + s.imag ** 2 + EPS)
    low = s[..., :nd_df]
    complex_features = torch.stack([low.real, low.imag], -1).flatten(-2)
    return log_power, complex_features


def deep_filter(masked_low, coefficients):
    """Σ over the last P frames of coefficient × masked bin, P = coefficients.shape[-2].

    masked_low [batch, hops, n] complex; coefficients [batch, hops, P, n] complex,
    frame 0 the oldest. Frames before the first count as zeros.
    """
    order = coefficients.shape[-2]
    past = torch.nn.functional.pad(masked_low, (0, 0, order - 1, 0))
    stacked = past.unfold(1, order, 1).transpose(-1, -2)  # [batch, hops, P, n]
    return (stacked * coefficients).sum(-2)


def enhance_spectrum(spectrum, mask, coefficients):
    """The postprocessor at level 100: mask all bins, replace the low ones by the deep filter."""
    masked = spectrum * mask
    n = coefficients.shape[-1]
    low = deep_filter(masked[..., :n], coefficients)
    return torch.cat([low, masked[..., n:]], -1)


def synthesise(spectrum, window, length):
    """Inverse transform, synthesis window, overlap-add: [batch, hops, BINS] → [batch, length]."""
    y = torch.fft.irfft(spectrum, n=FRAME, dim=-1) * window  # [batch, hops, FRAME]
    batch, hops, _ = y.shape
    out = torch.nn.functional.fold(y.transpose(1, 2), output_size=(1, (hops + 1) * HOP),
                                   kernel_size=(1, FRAME), stride=(1, HOP))
    return out.reshape(batch, -1)[:, HOP:HOP + length]


def run(network, x, config=PipelineConfig(), window=None):
    """The whole pipeline on [batch, samples] (16-bit scale, samples a multiple of HOP)."""
    window = torch.from_numpy(vorbis_window()) if window is None else window
    spectrum = analyse(x, window)
    log_power, complex_features = features(spectrum, batch_level_scales(x, config), config.nd_df)
    mask, coefficients = network(log_power, complex_features)
    return synthesise(enhance_spectrum(spectrum, mask, coefficients), window, x.shape[-1])
