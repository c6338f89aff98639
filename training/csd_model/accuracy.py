"""Frame accuracy of the shipped speech detector on the bench's validation set.

    /usr/bin/python3 -m training.csd_model.accuracy [--model DIR]

Runs the detector (numpy, as the engine does) over every item of the fixed
validation set and compares each hop's call (voice above 0.5) with the
label of features.labels, as in training: mixtures against their main talker
as heard, room included (drawn again: the set keeps only the cleaners'
targets, whose dry or early-reflection speech would count the talker's own
reverberation as noise), clean items against themselves, noise-only items
are noise throughout.
The items (48 kHz) reach the detector as they reach the engine from a host
sending 10 ms frames: through the engine's own resampler
(`vi_model.engine_resampler`), with which the calls are the engine's
`frameClass` hop for hop. Prints the accuracy per item kind and overall.
"""
import argparse
import json

import numpy as np
import soundfile as sf

from ..bench.validation_set import build_validation_set, main_talkers
from ..corpus.index import DEFAULT_CACHE
from ..metrics.levels import active_power_db
from ..vi_model import pipeline
from ..vi_model.clean import MODEL_DIR, resample
from ..vi_model.engine_resampler import engine_resample
from . import features
from .detect import probabilities


def item_labels(kind, x, talker):
    """{hops - 1} labels of a 32 kHz item (full scale 1.0) whose main talker (for mixtures) is `talker`."""
    if kind == "noise":
        return np.zeros((len(x) + pipeline.STEP) // pipeline.STEP - 2, np.float32)
    speech = x if kind == "clean" else talker[:len(x)]
    return features.labels(speech, x[:len(speech)] - speech, active_power_db(speech, pipeline.RATE))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--model", default=str(MODEL_DIR))
    parser.add_argument("--cache", default=DEFAULT_CACHE)
    args = parser.parse_args()
    folder = build_validation_set(args.cache)
    meta = json.loads((folder / "items.json").read_text())
    talkers = main_talkers(args.cache)
    right, count = {}, {}
    for item in meta["items"]:
        x, rate = sf.read(str(folder / "in" / f"{item['name']}.wav"), dtype="int16")
        talker = talkers.get(item["name"])
        labels = item_labels(item["kind"], resample(x / 32768.0, rate, pipeline.RATE),
                             None if talker is None else talker.astype(np.float64))
        calls = probabilities(engine_resample(x, rate, pipeline.RATE), args.model)[1:] > 0.5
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
