"""python3 -m training.bench --cleaner speexdsp --cleaner webrtc --cleaner rnnoise [--cleaner NAME='cmd {in} {out}']
                            [--rate 48000 | --rates 8000 16000 24000 32000 44100 48000]

Runs each cleaner over the fixed validation set, removes its delay and prints
one Markdown report per mode: by SNR, noise kind, talker bandwidth, room and
competing talker, with noise-only attenuation and clean-speech level changes.
With several rates: the report at each rate, then per mode a table by rate.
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
from .report import mode_table, plot, rate_table, write_spectrograms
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
    rates = parser.add_mutually_exclusive_group()
    rates.add_argument("--rate", type=int, default=48000, help="sample rate of the cleaners' WAVs (%(default)s)")
    rates.add_argument("--rates", type=int, nargs="+", metavar="RATE",
                       help="run at each of these rates and add, per mode, a table by rate")
    parser.add_argument("--cache", default=DEFAULT_CACHE, help="corpus cache folder (%(default)s)")
    parser.add_argument("--jobs", type=int, default=4, help="cleaner runs and scorers in parallel (%(default)s)")
    parser.add_argument("--plot", help="also write a PNG plot here (with several rates: one per rate, "
                                       "the rate added to the name)")
    parser.add_argument("--spectrograms", help="write one spectrogram PNG per cleaner (and mode) into this folder "
                                               "(with several rates: into a subfolder per rate)")
    parser.add_argument("--keep", help="keep the cleaners' outputs in this folder (with several rates: in a "
                                       "subfolder per rate)")
    args = parser.parse_args()

    cleaners = [parse_cleaner(arg) for arg in args.cleaner]
    rates = args.rates or [args.rate]
    several = len(rates) > 1
    by_rate = {mode: {} for mode in MODES}
    with contextlib.ExitStack() as stack:
        work = pathlib.Path(args.keep) if args.keep else pathlib.Path(
            stack.enter_context(tempfile.TemporaryDirectory(prefix="murmo-bench-")))
        for rate in rates:
            folder, items, audio_seconds, results = run_rate(args, cleaners, rate, work, several)
            if several:
                print(f"## At {rate} Hz\n")
            print(f"Validation set: {folder} ({items} items, {audio_seconds / 60:.1f} min of audio at {rate} Hz)\n")
            for mode in MODES:
                print(mode_table(mode, results[mode]) + "\n", flush=True)
                by_rate[mode][rate] = results[mode]
    if several:
        print("## By rate\n")
        for mode in MODES:
            print(rate_table(mode, by_rate[mode]) + "\n")


def run_rate(args, cleaners, rate, work, several):
    """Runs and scores every cleaner at rate with its outputs in `work` (in work/RATE if several rates run),
    and writes the plot and spectrograms asked for; returns the validation set's folder, item count, audio
    seconds and {mode: {cleaner: result}}."""
    folder = build_validation_set(args.cache, rate)
    meta = json.loads((folder / "items.json").read_text())
    targets = np.load(folder / "targets.npz")
    inputs = sorted((folder / "in").glob("*.wav"))
    audio_seconds = sum(sf.info(str(p)).duration for p in inputs)
    delays = {k: float(v) for k, v in (d.split("=", 1) for d in args.delay_ms)}
    results = {mode: {} for mode in MODES}
    work = work / str(rate) if several else work
    for cleaner in cleaners:
        for mode in (MODES if cleaner.per_mode else MODES[:1]):
            out_dir = work / cleaner.name / (mode if cleaner.per_mode else "any")
            cpu = run_cleaner(cleaner, inputs, out_dir, mode, args.jobs, rate) / audio_seconds
            delay = (delays[cleaner.name] * rate / 1000 if cleaner.name in delays
                     else find_delay(meta["items"], folder / "in", out_dir, rate))
            for scored_mode in ((mode,) if cleaner.per_mode else MODES):
                known = next(iter(results[scored_mode].values()), {}).get("rows")
                results[scored_mode][cleaner.name] = {
                    "rows": score(meta, targets, folder / "in", out_dir, delay, scored_mode, args.jobs, known),
                    "cpu": cpu, "delay_ms": 1000 * delay / rate}
    if args.plot:
        path = pathlib.Path(args.plot)
        plot(results, path.with_stem(f"{path.stem}-{rate}") if several else path)
    if args.spectrograms:
        out = pathlib.Path(args.spectrograms)
        write_spectrograms(folder, meta, targets, work, cleaners, out / str(rate) if several else out)
    return folder, len(inputs), audio_seconds, results


main()
