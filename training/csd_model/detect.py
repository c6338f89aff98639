"""The speech detector on a signal in numpy, as the engine's classic pipeline runs it.

    /usr/bin/python3 -m training.csd_model.detect IN.wav [--model DIR]

Prints the share of hops called voice. `probabilities` is the reference the
engine's detector is compared with.
"""
import argparse
import json
import pathlib

import numpy as np
import soundfile as sf

from ..vi_model import pipeline
from ..vi_model.clean import MODEL_DIR, Cleaner, resample
from ..vi_model.weight_file import read_records
from . import features

NORM_EPS = np.float32(1e-6)


def sigmoid(x):
    return (1 / (1 + np.exp(-x.astype(np.float64)))).astype(np.float32)


def layer_norm(u, gain, bias):
    centred = u - u.mean(dtype=np.float32)
    return centred / (np.sqrt(np.mean(np.square(centred))) + NORM_EPS) * gain + bias


class LayerNormGruStep:
    """The layer-norm GRU's step from its weight file, in float32 (matrices rows = inputs)."""

    def __init__(self, weights):
        if weights["Version"] != "0.0.6":
            raise ValueError(f"not a layer-norm GRU weight file: {weights['Version']!r}")
        self.w = weights
        self.state = np.zeros(weights["WeightLinear"][-1].shape[0], np.float32)

    def __call__(self, x):
        w, h = self.w, self.state
        a = np.concatenate([h, x])
        z = sigmoid(a @ w["WeightGRU"] + w["BaesGRU"])
        r = sigmoid(a @ w["WeightGRU_reset"] + w["BiasGRU_reset"])
        v = np.concatenate([h * r, x])
        for i in range(len(w["WeightNonLinear"]) - 1):
            n = layer_norm(v @ w["WeightNonLinear"][i] + w["BaesNonLinear"][i], w["GainNonLinearNorm"][i],
                           w["BiasNonLinearNorm"][i])
            lin = layer_norm(v @ w["WeightLinear"][i] + w["BaesLinear"][i], w["GainLinearNorm"][i],
                             w["BiasLinearNorm"][i])
            v = np.maximum(n, 0) + lin
            if i == 0:
                self.state = z * h + (1 - z) * v
                v = self.state
        return sigmoid(v @ w["WeightNonLinear"][-1] + w["BaesNonLinear"][-1])[0]


def probabilities(x, model_dir=MODEL_DIR):
    """Per hop of 32 kHz samples in 16-bit scale, the detector's voice probability (0 at the first hop,
    which only fills the detector's overlap)."""
    model_dir = pathlib.Path(model_dir)
    norm = json.loads((model_dir / "fpConfig.json").read_text())["csdConfig"]["normalizationParams"]
    gains, _ = Cleaner(model_dir).gains(x)
    inputs = features.features(x, gains, np.asarray(norm["weight_MU"], np.float32),
                               np.asarray(norm["weight_SD"], np.float32))
    network = LayerNormGruStep(read_records((model_dir / "csd.thw").read_bytes()))
    return np.concatenate([[0.0], [network(f.astype(np.float32)) for f in inputs]]).astype(np.float32)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("input")
    parser.add_argument("--model", default=str(MODEL_DIR))
    args = parser.parse_args()
    x, rate = sf.read(args.input, dtype="float64")
    if x.ndim > 1:
        x = x.mean(axis=1)
    work = np.clip(resample(x, rate, pipeline.RATE) * 32768, -32768, 32767).astype(np.float32)
    p = probabilities(work, args.model)
    print(f"{np.mean(p[1:] > 0.5):.3f} of {len(p) - 1} hops voice")


if __name__ == "__main__":
    main()
