"""The fixed validation set: mixtures per SNR bucket, noise-only and clean-speech items.

Drawn from the validation split with a fixed seed, written once as 16-bit WAV
at the bench rate into the corpus cache and reused by every bench run.
"""
import hashlib
import json
import math
import pathlib

import numpy as np
import soundfile as sf
from scipy.signal import resample_poly

from ..corpus.index import load_index
from ..mixing import KeyboardSamples, MixConfig, MixtureGenerator, NoisePool, SpeechPool

SEED = 20261214
SNR_BUCKETS = ((-5, 0), (0, 5), (5, 10), (10, 15), (15, 20), (20, 25))
PER_BUCKET = 12
NOISE_ONLY = 12
CLEAN = 12
SECONDS = 6.0
VERSION = 1


def resample(x, rate_in, rate_out):
    g = math.gcd(int(rate_in), int(rate_out))
    return resample_poly(x, rate_out // g, rate_in // g).astype(np.float32)


def _write(path, x, rate, source_rate):
    sf.write(str(path), np.clip(resample(x, source_rate, rate), -1, 32767 / 32768), rate, subtype="PCM_16")


def _key(index, rate):
    corpus = hashlib.sha256(json.dumps(
        sorted(e["sha256"] for e in index["entries"] if e["split"] != "train" and not e["dropped"])
    ).encode()).hexdigest()[:12]
    return f"v{VERSION}-{SEED}-{PER_BUCKET}x{len(SNR_BUCKETS)}-{NOISE_ONLY}-{CLEAN}-{SECONDS:g}s-{rate}-{corpus}"


def build_validation_set(cache, rate):
    """Folder holding in/*.wav (bench rate), targets.npz (corpus rate) and items.json."""
    index = load_index(cache)
    folder = pathlib.Path(cache) / "bench" / _key(index, rate)
    if (folder / "items.json").exists():
        return folder
    config = MixConfig(seconds=SECONDS)
    gen = MixtureGenerator(SpeechPool.from_index(index, "validation"),
                           NoisePool.from_index(index, "validation"),
                           KeyboardSamples.from_index(index), config, SEED)
    rng = np.random.default_rng(SEED)
    (folder / "in").mkdir(parents=True, exist_ok=True)
    items, targets, number = [], {}, 0
    for lo, hi in SNR_BUCKETS:
        for _ in range(PER_BUCKET):
            m = gen(number, snr_db=rng.uniform(lo, hi))
            name = f"mix{number:03d}"
            _write(folder / "in" / f"{name}.wav", m.noisy, rate, config.fs)
            targets[f"{name}_nc"], targets[f"{name}_vi"] = m.target_nc, m.target_vi
            items.append({"name": name, "kind": "mixture", "snr_db": m.snr_db, "bucket": [lo, hi],
                          "info": {k: v for k, v in m.info.items() if k != "noise"},
                          "noise": m.info["noise"]})
            number += 1
    for i in range(NOISE_ONLY):
        _write(folder / "in" / f"noise{i:02d}.wav", gen.noise_only(i), rate, config.fs)
        items.append({"name": f"noise{i:02d}", "kind": "noise"})
    for i in range(CLEAN):
        _write(folder / "in" / f"clean{i:02d}.wav", gen.clean_speech(i), rate, config.fs)
        items.append({"name": f"clean{i:02d}", "kind": "clean"})
    np.savez_compressed(folder / "targets.npz", **targets)
    (folder / "items.json").write_text(json.dumps({"rate": rate, "corpus_rate": config.fs, "items": items},
                                                  indent=1, default=str))
    return folder
