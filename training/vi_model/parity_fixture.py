"""Writes the parity fixture: an excerpt of samples/noisy.wav at 32 kHz, this pipeline's output and
the speech detector's probability per 30 ms frame.

    /usr/bin/python3 -m training.vi_model.parity_fixture

All are raw little-endian float32 (samples in 16-bit scale, tests/vi_model/data/);
the engine's classic pipeline with the voice-isolation container must give
the same output, delayed by its start delay, and fed 30 ms frames (two hops
each) report the mean of the two hops' probabilities for each frame.
"""

import numpy as np
import soundfile as sf

from ..csd_model.detect import probabilities
from . import pipeline
from .clean import MODEL_DIR, Cleaner, resample

SECONDS = 1.5
OUT_DIR = MODEL_DIR.parents[1] / "tests" / "vi_model" / "data"


def main():
    x, rate = sf.read(str(MODEL_DIR.parents[1] / "samples" / "noisy.wav"))
    x = np.clip(resample(x, rate, pipeline.RATE)[:int(SECONDS * pipeline.RATE)] * 32768, -32768, 32767)
    x = np.trunc(x).astype(np.float32)
    OUT_DIR.mkdir(parents=True, exist_ok=True)
    x.astype("<f4").tofile(OUT_DIR / "noisy_32k.f32")
    Cleaner()(x).astype("<f4").tofile(OUT_DIR / "cleaned_32k.f32")
    p = probabilities(x)
    p = p[:len(p) // 2 * 2].reshape(-1, 2).mean(axis=1)
    p.astype("<f4").tofile(OUT_DIR / "csd_probability_30ms.f32")


if __name__ == "__main__":
    main()
