"""How much each cleaner lowers the competing talker, from the outputs a bench run kept.

    /usr/bin/python3 -m training.bench --cleaner ... --keep DIR
    /usr/bin/python3 -m training.vi_model.competing DIR

For every validation mixture with a competing talker, the delay-free output is
fitted by least squares as a * main talker + b * competing talker (+ the rest);
the talker's attenuation is 20 log10 |a / b|: how far it is lowered below the
main talker (0 dB for the unprocessed input, and for any change of the overall
level).
"""
import argparse
import json
import pathlib

import numpy as np
import soundfile as sf

from ..bench.score import find_delay
from ..bench.validation_set import build_validation_set, resample
from ..corpus.index import DEFAULT_CACHE
from ..metrics import remove_delay


def attenuation_db(output, main, competing):
    basis = np.stack([main, competing], axis=1)
    (a, b), *_ = np.linalg.lstsq(basis, output, rcond=None)
    return 20 * np.log10((abs(a) + 1e-6) / (abs(b) + 1e-6))


def cleaner_attenuations(meta, targets, folder, out_dir):
    items, rate = meta["items"], meta["rate"]
    delay = find_delay(items, folder / "in", out_dir, rate)
    values = []
    for it in items:
        if it["kind"] != "mixture" or "competing_speaker" not in it["info"]:
            continue
        main = targets[f"{it['name']}_vi"].astype(np.float64)
        competing = targets[f"{it['name']}_nc"].astype(np.float64) - main
        x = sf.read(str(folder / "in" / f"{it['name']}.wav"))[0]
        y = remove_delay(sf.read(str(out_dir / f"{it['name']}.wav"))[0], delay, len(x))
        y = np.pad(resample(y, rate, meta["corpus_rate"]), (0, len(main)))[:len(main)]
        usable = len(main) - int(np.ceil(delay * meta["corpus_rate"] / rate))
        values.append(attenuation_db(y[:usable], main[:usable], competing[:usable]))
    return values


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("keep", help="the --keep folder of a bench run")
    parser.add_argument("--rate", type=int, default=48000)
    parser.add_argument("--cache", default=DEFAULT_CACHE)
    args = parser.parse_args()
    folder = build_validation_set(args.cache, args.rate)
    meta = json.loads((folder / "items.json").read_text())
    targets = np.load(folder / "targets.npz")
    print("| cleaner | mixtures with a competing talker | its attenuation (dB), mean | min |")
    print("|---|---:|---:|---:|")
    for cleaner in sorted(p for p in pathlib.Path(args.keep).iterdir() if p.is_dir()):
        out_dir = cleaner / "vi" if (cleaner / "vi").is_dir() else cleaner / "any"
        values = cleaner_attenuations(meta, targets, folder, out_dir)
        print(f"| {cleaner.name} | {len(values)} | {np.mean(values):.1f} | {np.min(values):.1f} |")


if __name__ == "__main__":
    main()
