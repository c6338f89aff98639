"""python3 -m training.make_samples [--cache DIR] [--out samples]

Writes samples/clean.wav, noise.wav and noisy.wav (48 kHz mono 16-bit, 5 to
8 s) and samples/SOURCES.md from packaged recordings of the validation split:
Romanian tuxpaint stamp descriptions and the held-out end of blanket's rain
loop. Needs the corpus (python3 -m training.corpus). The same corpus gives
the same files.
"""
import argparse
import pathlib

import numpy as np
import soundfile as sf

from .corpus import decode
from .corpus.index import DEFAULT_CACHE, load_index
from .corpus.split import time_range
from .metrics.levels import active_power_db, power_db

RATE = 48000
MIN_SECONDS, MAX_SECONDS = 5.0, 8.0
SNR_DB = 10.0
SPEECH_LEVEL_DB = -26.0
GAP_SECONDS = 0.35
SPEAKER = "tuxpaint-ro"
NOISE_SOURCE = "/com/rafaelmardojai/Blanket/sounds/rain.ogg"

SOURCES_TEXT = """# Sources of the sample recordings

`clean.wav`, `noise.wav` and `noisy.wav` (48 kHz, mono, 16-bit) are made by
`python3 -m training.make_samples` from audio packaged in Debian. `noisy.wav`
is `clean.wav + noise.wav` (to the last bit of rounding): the speech at {level:.0f} dBFS active level,
the noise {snr:.0f} dB below it.

## Speech: `clean.wav`
Romanian descriptions of Tux Paint stamps, joined with short pauses, from the
Debian package `tuxpaint-stamps-default` ({speech_version}):
{speech_files}

Tux Paint stamps, copyright 2002-2022 Bill Kendrick and the Tux Paint
contributors; licensed under the GNU General Public License, version 2 or
later (GPL-2, /usr/share/doc/tuxpaint-stamps-default/copyright).

## Noise: `noise.wav`
A {noise_seconds:.1f}-second excerpt (from {noise_start:.1f} s) of the rain loop of the
Debian package `blanket` ({noise_version}), resource `{noise_source}`.

"Rain" by Alex 36917 (freesound.org sound 524605), licensed under Creative
Commons Attribution 4.0 (CC-BY-4.0); excerpted and level-adjusted here.
"""


def _version(cache, package):
    return next((pathlib.Path(cache) / "debs").glob(f"{package}_*.deb")).name.split("_")[1].replace("%3a", ":")


def clean_speech(index):
    """Whole wideband sentences of the speaker, cleanest first, filling 5 to 8 s."""
    clips = [e for e in index["entries"] if e["speaker"] == SPEAKER and not e["dropped"]
             and e["bandwidth_hz"] >= 12000 and e["seconds"] >= 1.5]
    clips.sort(key=lambda e: (-round(e["snr_db"]), e["source"]))
    gap = np.zeros(int(GAP_SECONDS * RATE), np.float32)
    parts, used, total = [gap], [], GAP_SECONDS
    for e in clips:
        if total >= MIN_SECONDS:
            break
        if total + e["seconds"] + GAP_SECONDS <= MAX_SECONDS:
            parts += [decode.decode_float(e["source"], rate=RATE), gap]
            used.append(e["source"])
            total += e["seconds"] + GAP_SECONDS
    speech = np.concatenate(parts)
    return speech * 10 ** ((SPEECH_LEVEL_DB - active_power_db(speech, RATE)) / 20), used


def rain(index, cache, length):
    entry = next(e for e in index["entries"] if e["package"] == "blanket" and e["source"].endswith("/rain.ogg"))
    start, _ = time_range(entry, "validation")
    x = decode.decode_float(pathlib.Path(cache) / "blanket" / "rain.ogg", rate=RATE)
    first = int(start * RATE)
    return x[first:first + length], start


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cache", default=DEFAULT_CACHE)
    parser.add_argument("--out", default=str(pathlib.Path(__file__).resolve().parent.parent / "samples"))
    args = parser.parse_args()
    index = load_index(args.cache)
    speech, speech_files = clean_speech(index)
    noise, noise_start = rain(index, args.cache, len(speech))
    noise = noise * 10 ** ((active_power_db(speech, RATE) - SNR_DB - power_db(noise)) / 20)
    out = pathlib.Path(args.out)
    out.mkdir(exist_ok=True)
    for name, x in (("clean", speech), ("noise", noise), ("noisy", speech + noise)):
        sf.write(str(out / f"{name}.wav"), np.clip(x, -1, 32767 / 32768), RATE, subtype="PCM_16")
    root = str(pathlib.Path(args.cache) / "unpacked" / "tuxpaint-stamps-default")
    (out / "SOURCES.md").write_text(SOURCES_TEXT.format(
        level=SPEECH_LEVEL_DB, snr=SNR_DB, speech_version=_version(args.cache, "tuxpaint-stamps-default"),
        speech_files="\n".join(f"- `{f[len(root):]}`" for f in speech_files),
        noise_version=_version(args.cache, "blanket"), noise_seconds=len(noise) / RATE,
        noise_start=noise_start, noise_source=NOISE_SOURCE))
    print(f"samples: wrote {out}/clean.wav, noise.wav, noisy.wav ({len(speech) / RATE:.1f} s) and SOURCES.md")


main()
