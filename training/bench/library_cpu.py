"""CPU cost of the whole library per second of audio, against the bench's baselines.

    /usr/bin/python3 -m training.bench.library_cpu [--build build/release] [--rates 16000 48000]

Cleans samples/noisy.wav, converted to each rate and repeated to --seconds, with the example host
orvane_clean_wav (noise cancellation and voice isolation, level 100, 10 ms
frames), with the WebRTC NS (highest level) and speexdsp tools and, at
48 kHz, with RNNoise (its WebAssembly build under Node), one process at a
time, each on one thread. Every cleaner also runs on one second
of the same audio; the difference of the two CPU times over the difference of
the durations is the cost per second of audio without start-up (model
loading, file reading). The best of --repeat runs counts. Prints a Markdown
table with the ratios to WebRTC NS.
"""
import argparse
import os
import pathlib
import shlex
import tempfile

import numpy as np
import soundfile as sf
from scipy.signal import resample_poly

from .cleaners import parse_cleaner
from .runner import cpu_seconds

ROOT = pathlib.Path(__file__).resolve().parents[2]

def cleaners(build, rate):
    host = shlex.quote(str(pathlib.Path(build).resolve() / "examples" / "orvane_clean_wav"))
    library = [(f"liborvane {mode}", f"{host} {{in}} {{out}} --mode {mode} --level 100 --frame-ms 10")
               for mode in ("nc", "vi")]
    baselines = [("WebRTC NS", parse_cleaner("webrtc").template), ("speexdsp", parse_cleaner("speexdsp").template)]
    # RNNoise runs at 48 kHz only.
    if rate == 48000:
        baselines.append(("RNNoise (wasm)", parse_cleaner("rnnoise").template))
    return library + baselines


def write_input(folder, seconds, rate):
    x, source_rate = sf.read(str(ROOT / "samples" / "noisy.wav"), dtype="float32")
    g = np.gcd(rate, source_rate)
    x = np.clip(resample_poly(x, rate // g, source_rate // g), -1.0, 32767 / 32768)
    path = folder / f"noisy-{rate}-{seconds:g}s.wav"
    sf.write(str(path), np.resize(x, int(seconds * rate)), rate, subtype="PCM_16")
    return path


def best_cpu(template, wav, out, repeat):
    command = template.format(**{"in": shlex.quote(str(wav)), "out": shlex.quote(str(out))})
    return min(cpu_seconds(command) for _ in range(repeat))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build" / "release"), help="build folder (%(default)s)")
    parser.add_argument("--seconds", type=float, default=60.0, help="audio per long run (%(default)s)")
    parser.add_argument("--repeat", type=int, default=3, help="runs per measurement, best counts (%(default)s)")
    parser.add_argument("--rates", type=int, nargs="+", default=[16000, 48000], help="sample rates (%(default)s)")
    args = parser.parse_args()
    if args.seconds <= 1.0:
        parser.error("--seconds must be above 1")
    rows = []
    with tempfile.TemporaryDirectory(prefix="murmo-cpu-") as folder:
        folder = pathlib.Path(folder)
        for rate in args.rates:
            short, long = write_input(folder, 1.0, rate), write_input(folder, args.seconds, rate)
            for name, template in cleaners(args.build, rate):
                startup = best_cpu(template, short, folder / "out-short.wav", args.repeat)
                total = best_cpu(template, long, folder / "out-long.wav", args.repeat)
                rows.append((rate, name, (total - startup) / (args.seconds - 1.0), total / args.seconds))
    print(f"CPU seconds per second of audio ({args.seconds:g} s of samples/noisy.wav, 10 ms frames, "
          f"best of {args.repeat}, nproc {os.cpu_count()}, load average {os.getloadavg()[0]:.1f})\n")
    print("| rate | cleaner | CPU s per s, start-up excluded | × WebRTC NS | CPU s per s, whole run |")
    print("|---:|---|---:|---:|---:|")
    for rate, name, per_second, whole in rows:
        reference = next(p for r, n, p, _ in rows if r == rate and n == "WebRTC NS")
        print(f"| {rate} | {name} | {per_second:.4f} | {per_second / reference:.2f} | {whole:.4f} |")

if __name__ == "__main__":
    main()
