"""Runs the voice-isolation pipeline in numpy on a WAV file, as the engine runs it at 32 kHz.

    /usr/bin/python3 -m training.vi_model.clean IN.wav OUT.wav [--model DIR]

The model folder holds trv.thw and fpConfig.json. The output is aligned with
the input (the engine's output is the same, delayed by its start delay).
This is the reference the engine's classic pipeline is compared with.
"""
import argparse
import json
import math
import pathlib

import numpy as np
import soundfile as sf
from scipy.signal import resample_poly

from . import pipeline
from .weight_file import read_records

MODEL_DIR = pathlib.Path(__file__).resolve().parents[2] / "models" / "voice-isolation"


def sigmoid(x):
    return (1 / (1 + np.exp(-x))).astype(np.float32)


class MiniGruStep:
    """The network's step from its weight file, in float32."""

    def __init__(self, weights):
        if weights["Version"] != "TRV_0.0.1":
            raise ValueError(f"not a Mini GRU weight file: {weights['Version']!r}")
        self.wg, self.bg = weights["WeightGRU"], weights["BaesGRU"]
        self.w, self.b = weights["WeightLinear"], weights["BaesLinear"]
        self.state = np.zeros(self.w[-1].shape[1], np.float32)

    def __call__(self, features):
        s = len(self.state)
        z = sigmoid(self.wg @ np.concatenate([self.state, features]) + self.bg)
        t = (1 - z) * self.state
        g = np.tanh(self.w[0] @ np.concatenate([t, features]) + self.b[0]).astype(np.float32)
        self.state = (z * g + t)[:s]
        a = np.maximum(self.w[1] @ g + self.b[1], 0)
        a = np.maximum(self.w[2] @ a + self.b[2], 0)
        return sigmoid(self.w[3] @ a + self.b[3])


class Cleaner:
    def __init__(self, model_dir=MODEL_DIR):
        model_dir = pathlib.Path(model_dir)
        self.weights = read_records((model_dir / "trv.thw").read_bytes())
        config = json.loads((model_dir / "fpConfig.json").read_text())
        norm = config["normalizationParams"]
        self.mu = np.tile(np.asarray(norm["weight_MU"], np.float32), pipeline.FRAME_COUNT)
        self.sd = np.tile(np.asarray(norm["weight_SD"], np.float32), pipeline.FRAME_COUNT)
        # The filtered bins as the model was trained: the configuration says which.
        self.start = config["rescaleRange"]["filterRangeStart"]
        self.end = config["rescaleRange"]["filterRangeEnd"]

    def gains(self, x):
        """({K, 150} band gains of the network hop by hop, {K, BINS} spectra) for samples at 32 kHz."""
        raw = pipeline.frames(x)
        spectrum = np.fft.rfft(raw * pipeline.vorbis_window()).astype(np.complex64)
        logs = pipeline.log_bands(spectrum, pipeline.loudness_gains(raw), self.start, self.end)
        features = (pipeline.stack(logs) - self.mu) / self.sd
        network = MiniGruStep(self.weights)
        return np.stack([network(f.astype(np.float32)) for f in features]), spectrum

    def __call__(self, x):
        """Cleans samples at 32 kHz in 16-bit scale; returns as many samples, aligned."""
        window = pipeline.vorbis_window()
        gains, spectrum = self.gains(x)
        spread = pipeline.band_matrix()
        out = np.zeros((len(spectrum) + 1) * pipeline.STEP, np.float32)
        for k in range(len(spectrum)):
            mask = np.zeros(pipeline.BINS, np.float32)
            mask[self.start:self.end] = (gains[k] ** 2) @ spread
            mask = pipeline.flatten_dc_lobe(mask)
            frame = np.fft.irfft(spectrum[k] * mask, n=pipeline.FRAME).astype(np.float32) * window
            out[k * pipeline.STEP:k * pipeline.STEP + pipeline.FRAME] += frame
        y = out[pipeline.STEP:]
        return np.pad(y, (0, max(len(x) - len(y), 0)))[:len(x)]


def resample(x, rate_in, rate_out):
    g = math.gcd(int(rate_in), int(rate_out))
    return resample_poly(x, rate_out // g, rate_in // g) if rate_in != rate_out else x


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--model", default=str(MODEL_DIR))
    args = parser.parse_args()
    x, rate = sf.read(args.input, dtype="float64")
    if x.ndim > 1:
        x = x.mean(axis=1)
    work = np.clip(resample(x, rate, pipeline.RATE) * 32768, -32768, 32767).astype(np.float32)
    y = resample(Cleaner(args.model)(work).astype(np.float64) / 32768, pipeline.RATE, rate)
    y = np.pad(y, (0, max(len(x) - len(y), 0)))[:len(x)]
    sf.write(args.output, np.clip(y, -1, 32767 / 32768), rate, subtype="PCM_16")


if __name__ == "__main__":
    main()
