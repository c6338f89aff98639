"""Speech level of clean validation talkers through the pipeline, whole-band and above 8 kHz.

    /usr/bin/python3 -m training.nc_model.level_check [WEIGHTS ...]

The items are clean speech of the validation split (their own seed, not the
bench's), drawn once into the training cache. A filter should pass them at
their level: the figures are output level minus input level in dB, the
median and the range over the items; above 8 kHz only items whose talker
reaches past 10 kHz count.
"""
import argparse
import pathlib

import numpy as np
import torch
from scipy.signal import butter, sosfiltfilt

from ..corpus.index import DEFAULT_CACHE, load_index
from ..corpus.quality import bandwidth_hz
from ..metrics import level_change_db
from ..mixing import KeyboardSamples, MixConfig, MixtureGenerator, NoisePool, SpeechPool
from . import pipeline
from .export import EXPORT_DIR
from .export import load

CACHE = pathlib.Path("/var/cache/murmo-train/nc2/level_items.npz")
SEED = 2512
COUNT = 12
SECONDS = 6.0
HIGH_HZ = 8000.0
WIDEBAND_HZ = 10000.0


def items(cache=CACHE, corpus=DEFAULT_CACHE):
    """(speech [COUNT, samples] at 32 kHz in full scale 1.0, bandwidth [COUNT] in Hz), drawn once."""
    if not cache.exists():
        index = load_index(corpus)
        gen = MixtureGenerator(SpeechPool.from_index(index, "validation"), NoisePool.from_index(index, "validation"),
                               KeyboardSamples.from_index(index), MixConfig(seconds=SECONDS), SEED)
        speech = np.stack([gen.clean_speech(i) for i in range(COUNT)]).astype(np.float32)
        cache.parent.mkdir(parents=True, exist_ok=True)
        np.savez(cache, speech=speech, bandwidth=[bandwidth_hz(x, pipeline.RATE) for x in speech])
    data = np.load(cache)
    return data["speech"], data["bandwidth"]


def levels(net, speech, bandwidth):
    """Per item: whole-band level change in dB, and above HIGH_HZ (NaN for band-limited talkers)."""
    usable = speech.shape[-1] // pipeline.HOP * pipeline.HOP - pipeline.HOP
    x = torch.from_numpy(speech[:, :usable + pipeline.HOP] * 32768.0)
    with torch.no_grad():
        y = pipeline.run(net, x).numpy()[:, :usable] / 32768.0
    x = speech[:, :usable]
    high = butter(8, HIGH_HZ, "highpass", fs=pipeline.RATE, output="sos")
    whole = np.array([level_change_db(a, b) for a, b in zip(x, y)])
    above = np.array([level_change_db(sosfiltfilt(high, a), sosfiltfilt(high, b)) if w > WIDEBAND_HZ else np.nan
                      for a, b, w in zip(x, y, bandwidth)])
    return whole, above


def report(net, data):
    whole, above = levels(net.eval(), *data)
    net.train()
    wide = above[np.isfinite(above)]
    text = f"whole band {np.median(whole):+.2f} dB ({whole.min():+.2f} … {whole.max():+.2f})"
    if len(wide):
        text += f", above 8 kHz {np.median(wide):+.2f} dB ({wide.min():+.2f} … {wide.max():+.2f}, {len(wide)} items)"
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("weights", nargs="*", default=[str(EXPORT_DIR / "nc_model.pt")])
    args = parser.parse_args()
    torch.set_num_threads(1)
    data = items()
    for weights in args.weights:
        print(f"{weights}: {report(load(weights), data)}")


if __name__ == "__main__":
    main()
