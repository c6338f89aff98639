"""Frame accuracy of the shipped speech detector on the bench's validation set.

    /usr/bin/python3 -m training.csd_model.accuracy [--model DIR]

Runs the detector (numpy, as the engine does) over every item of the fixed
validation set and compares each hop's call (voice above 0.5) with the
label of features.labels: mixtures against their voice-isolation target,
clean items against themselves, noise-only items are noise throughout.
Prints the accuracy per item kind and overall.
"""
import argparse
import json

import numpy as np
import soundfile as sf

from ..bench.validation_set import build_validation_set
from ..corpus.index import DEFAULT_CACHE
from ..metrics.levels import active_power_db
from ..vi_model import pipeline
from ..vi_model.clean import MODEL_DIR, resample
from . import features
from .detect import probabilities


def item_labels(kind, x, target):
    """{hops - 1} labels of a 32 kHz item (full scale 1.0)."""
    if kind == "noise":
        return np.zeros((len(x) + pipeline.STEP) // pipeline.STEP - 2, np.float32)
    speech = x if kind == "clean" else target[:len(x)]
    return features.labels(speech, x[:len(speech)] - speech, active_power_db(speech, pipeline.RATE))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--model", default=str(MODEL_DIR))
    parser.add_argument("--cache", default=DEFAULT_CACHE)
    args = parser.parse_args()
    folder = build_validation_set(args.cache)
    meta = json.loads((folder / "items.json").read_text())
    targets = np.load(folder / "targets.npz")
    right, count = {}, {}
    for item in meta["items"]:
        x, rate = sf.read(str(folder / "in" / f"{item['name']}.wav"), dtype="float64")
        x = resample(x, rate, pipeline.RATE)
        key = f"{item['name']}_vi"
        labels = item_labels(item["kind"], x, targets[key].astype(np.float64) if key in targets else None)
        calls = probabilities(np.clip(x * 32768, -32768, 32767).astype(np.float32), args.model)[1:] > 0.5
        n = min(len(labels), len(calls))
        group = item["kind"] if item["kind"] != "mixture" else f"mixture ({item['group']})"
        right[group] = right.get(group, 0) + int(np.sum(calls[:n] == labels[:n]))
        count[group] = count.get(group, 0) + n
    print("| items | frames | accuracy |\n|---|---:|---:|")
    for group in sorted(count):
        print(f"| {group} | {count[group]} | {right[group] / count[group]:.3f} |")
    print(f"| all | {sum(count.values())} | {sum(right.values()) / sum(count.values()):.3f} |")


if __name__ == "__main__":
    main()
