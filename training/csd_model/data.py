"""Detector training examples: mixtures, a cleaner's gains on them and frame labels."""
import dataclasses
import hashlib
import json
import pathlib
import shutil

import numpy as np
import torch

from ..vi_model import data as vi_data
from ..vi_model import pipeline
from ..vi_model.clean import MODEL_DIR, resample
from ..vi_model.engine_resampler import engine_resample
from ..vi_model import export as vi_export
from ..vi_model.differentiable import Pipeline
from ..vi_model.network import MiniGru
from ..vi_model.weight_file import read_records
from . import features

SCALE = 32768.0
TRAIN_MIX = dataclasses.replace(vi_data.TRAIN_MIX, seconds=4.0)
CLEAN_EVERY = 8             # every 8th example is clean speech,
NOISE_ONLY_EVERY = 8        # and every 8th, four later, noise alone;
HOST_EVERY = 3              # of every three, two reach the pipeline as from a host at HOST_RATE
HOST_RATE = 48000


def from_host(x, rate=HOST_RATE):
    """16-bit-scale samples at the pipeline's rate as the pipeline gets them from a host sending 10 ms frames
    of 16-bit samples at `rate`: through the engine's resampler, whose band edge and delay the detector
    must learn to take."""
    host = np.clip(np.round(resample(x / SCALE, pipeline.RATE, rate) * SCALE), -32768, 32767)
    return engine_resample(host, rate, pipeline.RATE)[:len(x)]


def example(gen, index):
    """(noisy in 16-bit scale, cleaner loudness gains per frame, frame labels) as float32."""
    m = gen(index)
    speech, rest = m.speech, m.noisy - m.speech
    if index % CLEAN_EVERY == 0:
        rest = np.zeros_like(rest)
    elif index % NOISE_ONLY_EVERY == NOISE_ONLY_EVERY // 2:
        speech = np.zeros_like(speech)
    noisy = np.clip((speech + rest) * SCALE, -32768, 32767).astype(np.float32)
    if index % HOST_EVERY:
        noisy = from_host(noisy).astype(np.float32)
    gains = pipeline.loudness_gains(pipeline.frames(noisy))
    return noisy, gains, features.labels(speech, rest, m.speech_level_db)


def cleaner_folder(source, cache):
    """A voice-isolation model folder holding the cleaner of `source`: `source` itself when it is a folder;
    for a cleaner's training checkpoint, a copy of the committed folder with that network exported into it,
    kept in cache/cleaners/<digest of the checkpoint>."""
    source = pathlib.Path(source)
    if source.is_dir():
        return source
    target = pathlib.Path(cache) / "cleaners" / hashlib.sha256(source.read_bytes()).hexdigest()[:12]
    if not (target / "trv.thw").exists():
        partial = target.with_name(target.name + ".partial")
        partial.mkdir(parents=True, exist_ok=True)
        for name in ("fpConfig.json", "manifest.json", "csd.thw"):
            shutil.copyfile(MODEL_DIR / name, partial / name)
        vi_export.export(source, partial)
        partial.rename(target)
    return target


def cleaner_id(model_dir):
    """What identifies a cleaner for the detector: a digest of its weights and its feature normalisation."""
    model_dir = pathlib.Path(model_dir)
    norm = json.loads((model_dir / "fpConfig.json").read_text())["normalizationParams"]
    digest = hashlib.sha256((model_dir / "trv.thw").read_bytes())
    digest.update(json.dumps(norm, sort_keys=True).encode())
    return digest.hexdigest()[:12]


def load_cleaner(model_dir=MODEL_DIR):
    """(the cleaning network of a voice-isolation model folder, its feature pipeline)."""
    model_dir = pathlib.Path(model_dir)
    net = MiniGru.from_records(read_records((model_dir / "trv.thw").read_bytes()))
    norm = json.loads((model_dir / "fpConfig.json").read_text())["normalizationParams"]
    return net.eval(), Pipeline(np.array(norm["weight_MU"]), np.array(norm["weight_SD"]))


class DetectorInputs:
    """Batches of (noisy, cleaner loudness gains) -> the detector's {B, K - 1, 90} inputs."""

    def __init__(self, mu, sd, model_dir=MODEL_DIR):
        self.cleaner, self.pipe = load_cleaner(model_dir)
        self.residual = features.Residual(mu, sd)

    def frames(self, noisy, loudness):
        with torch.no_grad():
            spectrum = self.pipe.analyse(noisy)
            gains, _ = self.cleaner(self.pipe.features(spectrum, loudness))
            return self.residual.frames(spectrum, gains)

    def __call__(self, noisy, loudness):
        frames = self.frames(noisy, loudness)
        gains = torch.from_numpy(features.loudness_gains(frames.numpy()))
        with torch.no_grad():
            return self.residual.features(frames, gains)


def normalisation(gen, model_dir=MODEL_DIR, count=100):
    """Per-band mean and deviation of the detector's log band powers over `count` training examples."""
    inputs = DetectorInputs(np.zeros(features.BANDS), np.ones(features.BANDS), model_dir)
    logs = []
    for i in range(count):
        noisy, gains, _ = example(gen, 10_000_000 + i)
        logs.append(inputs(torch.from_numpy(noisy)[None], torch.from_numpy(gains)[None])[0].numpy())
    logs = np.concatenate(logs).astype(np.float64)
    return logs.mean(axis=0).astype(np.float32), logs.std(axis=0).astype(np.float32)
