"""python3 -m training.bench --cleaner speexdsp --cleaner webrtc --cleaner rnnoise [--cleaner NAME='cmd {in} {out}']

Runs each cleaner over the fixed validation set, removes its delay and prints
one Markdown report per mode: by SNR, noise kind, talker bandwidth, room and
competing talker, with noise-only attenuation and clean-speech level changes.
"""
import argparse
import contextlib
import json
import pathlib
import tempfile

import numpy as np
import soundfile as sf

from ..corpus.index import DEFAULT_CACHE
from .cleaners import MODES, parse_cleaner
from .report import mode_table, plot, write_spectrograms
from .runner import run_cleaner
from .score import find_delay, score
from .validation_set import build_validation_set


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cleaner", action="append", required=True,
                        help="speexdsp, webrtc, rnnoise, or NAME=TEMPLATE with {in}, {out} and optionally {mode} "
                             "(nc|vi)")
    parser.add_argument("--delay-ms", action="append", default=[], metavar="NAME=MS",
                        help="use this fixed delay instead of finding it by cross-correlation")
    parser.add_argument("--rate", type=int, default=48000, help="sample rate of the cleaners' WAVs")
    parser.add_argument("--cache", default=DEFAULT_CACHE, help="corpus cache folder (%(default)s)")
    parser.add_argument("--jobs", type=int, default=4, help="cleaner runs and scorers in parallel (%(default)s)")
    parser.add_argument("--plot", help="also write a PNG plot here")
    parser.add_argument("--spectrograms", help="write one spectrogram PNG per cleaner (and mode) into this folder")
    parser.add_argument("--keep", help="keep the cleaners' outputs in this folder")
    args = parser.parse_args()

    cleaners = [parse_cleaner(arg) for arg in args.cleaner]
    folder = build_validation_set(args.cache, args.rate)
    meta = json.loads((folder / "items.json").read_text())
    targets = np.load(folder / "targets.npz")
    inputs = sorted((folder / "in").glob("*.wav"))
    audio_seconds = sum(sf.info(str(p)).duration for p in inputs)
    with contextlib.ExitStack() as stack:
        work = pathlib.Path(args.keep) if args.keep else pathlib.Path(
            stack.enter_context(tempfile.TemporaryDirectory(prefix="murmo-bench-")))
        report(args, cleaners, folder, meta, targets, inputs, audio_seconds, work)


def report(args, cleaners, folder, meta, targets, inputs, audio_seconds, work):
    """Runs and scores every cleaner with its outputs in `work`, and prints (and plots) the report."""
    delays = {k: float(v) for k, v in (d.split("=", 1) for d in args.delay_ms)}
    results = {mode: {} for mode in MODES}
    for cleaner in cleaners:
        for mode in (MODES if cleaner.per_mode else MODES[:1]):
            out_dir = work / cleaner.name / (mode if cleaner.per_mode else "any")
            cpu = run_cleaner(cleaner, inputs, out_dir, mode, args.jobs) / audio_seconds
            delay = (delays[cleaner.name] * args.rate / 1000 if cleaner.name in delays
                     else find_delay(meta["items"], folder / "in", out_dir, args.rate))
            for scored_mode in ((mode,) if cleaner.per_mode else MODES):
                known = next(iter(results[scored_mode].values()), {}).get("rows")
                results[scored_mode][cleaner.name] = {
                    "rows": score(meta, targets, folder / "in", out_dir, delay, scored_mode, args.jobs, known),
                    "cpu": cpu, "delay_ms": 1000 * delay / args.rate}
    print(f"Validation set: {folder} ({len(inputs)} items, {audio_seconds / 60:.1f} min of audio at "
          f"{args.rate} Hz)\n")
    for mode in MODES:
        print(mode_table(mode, results[mode]) + "\n")
    if args.plot:
        plot(results, args.plot)
    if args.spectrograms:
        write_spectrograms(folder, meta, targets, work, cleaners, pathlib.Path(args.spectrograms))


main()
