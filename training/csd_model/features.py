"""The detector's inputs, as the engine's classic pipeline computes them at 32 kHz.

Each hop the cleaner's band gains g give the residual mask (1 - g)^rmPower over
the filtered bins (the others 0); the residual (inverse DFT of the spectrum
under that mask, windowed) is overlap-added, and from the second hop on the
classifier reads the last two steps of it: a Vorbis window, a DFT, bin powers
scaled by the residual's own loudness gain, 90 bands (compressRate 4),
log(power + 1000), normalised per band. The classifier at hop k reads input
samples (k - 2) * STEP ... k * STEP.

numpy here is the reference; `Residual` below is the torch copy for batches.
"""
import numpy as np
import torch

from ..vi_model import pipeline

COMPRESS_RATE = 4
RM_POWER = 3.0
EDGES = pipeline.band_edges(pipeline.RANGE_END - pipeline.RANGE_START, COMPRESS_RATE)
BANDS = len(EDGES)


def band_matrix():
    """{BANDS, 480}: 1 where a bin belongs to one of the detector's bands."""
    m = np.zeros((BANDS, pipeline.RANGE_END - pipeline.RANGE_START), np.float32)
    for k, (start, width) in enumerate(EDGES):
        m[k, start:start + width] = 1
    return m


def residual_masks(gains, power=RM_POWER):
    """{K, BINS} residual masks from the cleaner's {K, 150} band gains."""
    spread = (1 - np.asarray(gains, np.float32)) @ pipeline.band_matrix()
    mask = np.zeros((len(spread), pipeline.BINS), np.float32)
    mask[:, pipeline.RANGE_START:pipeline.RANGE_END] = np.power(spread, np.float32(power))
    return mask


def residual_frames(spectrum, masks):
    """{K - 1, FRAME} classifier frames: the overlap-added residual's last two steps at hops 1 .. K - 1."""
    window = pipeline.vorbis_window()
    out = np.fft.irfft(spectrum * masks, n=pipeline.FRAME).astype(np.float32) * window
    halves = out[:, :pipeline.STEP], out[:, pipeline.STEP:]
    completed = halves[0][1:] + halves[1][:-1]                # step k completes at hop k
    first = np.concatenate([halves[0][:1], completed[:-1]])   # the step before it
    return np.concatenate([first, completed], axis=1)


def log_bands(frames):
    """{K, BANDS} log band powers of classifier frames, with the loudness gain of the frames themselves."""
    spectrum = np.fft.rfft(frames * pipeline.vorbis_window()).astype(np.complex64)
    gains = pipeline.loudness_gains(frames)
    power = np.square(np.abs(spectrum[:, pipeline.RANGE_START:pipeline.RANGE_END]) * gains[:, None])
    return np.log(power @ band_matrix().T + pipeline.LPS_EPS).astype(np.float32)


def features(noisy, gains, mu, sd):
    """{K - 1, BANDS} normalised detector inputs for 16-bit-scale samples and the cleaner's gains per hop."""
    raw = pipeline.frames(noisy)
    spectrum = np.fft.rfft(raw * pipeline.vorbis_window()).astype(np.complex64)
    frames = residual_frames(spectrum, residual_masks(gains[:len(raw)]))
    return (log_bands(frames) - mu) / sd


def labels(speech, rest, level_db, below_db=30.0):
    """{K - 1} frame labels for hops 1 .. K - 1 (1 voice, 0 noise): over the samples the detector reads, the
    main talker's energy stands above the rest of the mixture's and is within below_db of its active level
    (dBFS, full scale 1.0), the floor that keeps a recording's silences noise."""
    k = (len(speech) + pipeline.STEP) // pipeline.STEP - 1
    hops = np.arange(1, k)
    voice = np.zeros(len(hops), np.float32)
    floor = 10 ** ((level_db - below_db) / 10)
    for i, hop in enumerate(hops):
        a, b = max((hop - 2) * pipeline.STEP, 0), hop * pipeline.STEP
        es, en = np.mean(np.square(speech[a:b], dtype=np.float64)), np.mean(np.square(rest[a:b], dtype=np.float64))
        voice[i] = es >= floor and es > en
    return voice


class Residual(torch.nn.Module):
    """Batched torch copy of `features` after the loudness gains (computed in numpy per example)."""

    def __init__(self, mu, sd):
        super().__init__()
        self.register_buffer("window", torch.from_numpy(pipeline.vorbis_window()))
        self.register_buffer("cleaner_bands", torch.from_numpy(pipeline.band_matrix()))
        self.register_buffer("bands", torch.from_numpy(band_matrix()))
        self.register_buffer("mu", torch.as_tensor(mu, dtype=torch.float32))
        self.register_buffer("sd", torch.as_tensor(sd, dtype=torch.float32))

    def frames(self, spectrum, gains):
        """{B, K - 1, FRAME} classifier frames from {B, K, BINS} spectra and {B, K, 150} cleaner gains."""
        spread = torch.pow((1 - gains) @ self.cleaner_bands, RM_POWER)
        mask = torch.nn.functional.pad(spread, (pipeline.RANGE_START, pipeline.BINS - pipeline.RANGE_END))
        out = torch.fft.irfft(spectrum * mask, n=pipeline.FRAME) * self.window
        completed = out[:, 1:, :pipeline.STEP] + out[:, :-1, pipeline.STEP:]
        first = torch.cat([out[:, :1, :pipeline.STEP], completed[:, :-1]], dim=1)
        return torch.cat([first, completed], dim=-1)

    def features(self, frames, loudness):
        """{B, K - 1, BANDS} normalised inputs from classifier frames and their loudness gains {B, K - 1}."""
        spectrum = torch.fft.rfft(frames * self.window)
        power = (spectrum[..., pipeline.RANGE_START:pipeline.RANGE_END].abs() * loudness[..., None]) ** 2
        return (torch.log(power @ self.bands.T + pipeline.LPS_EPS) - self.mu) / self.sd


def loudness_gains(frames):
    """Per-example loudness gains of {B, K, FRAME} classifier frames (numpy loop, as the engine)."""
    return np.stack([pipeline.loudness_gains(f) for f in np.asarray(frames)])

