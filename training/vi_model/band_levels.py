"""Per-band attenuation of a cleaner on brown noise alone and on brown noise under speech.

    /usr/bin/python3 -m training.vi_model.band_levels --host build/release/examples/orvane_clean_wav [--mode vi]

Brown noise two ways, 10 s each: a random walk (power falling 6 dB per octave
down to a tenth of a hertz, most of it below 20 Hz) and white noise shaped to
fall 6 dB per octave above 5 Hz; two seeds of each, 20 dB below full scale.
Alone, and mixed at 0 dB SNR with samples/clean.wav, at 48 and 16 kHz,
through `HOST IN OUT --mode MODE --level 100`. Prints the attenuation (input
power over output power) per band, the whole band's, and for the mixtures
the SI-SDR against the speech, as it is and high-passed at 20 Hz (the
sample's clips join with steps in their DC offset, which hold a twelfth of
its power); then clean speech alone: SI-SDR against itself and level.
"""
import argparse
import pathlib
import subprocess
import tempfile

import numpy as np
import soundfile as sf
from scipy.signal import butter, resample_poly, sosfiltfilt, welch

from ..metrics import si_sdr
from ..metrics.delay import estimate_delay, remove_delay
from ..metrics.filter_measures import level_change_db

EDGES_HZ = [0, 50, 100, 200, 500, 1000, 2000, 4000, 8000, 16000]
SAMPLES = pathlib.Path(__file__).resolve().parents[2] / "samples"
SECONDS = 10
LEVEL_DBFS = -20.0


def random_walk(n, seed):
    x = np.cumsum(np.random.default_rng(seed).standard_normal(n))
    return x - x.mean()


def shaped_brown(n, rate, seed):
    spectrum = np.fft.rfft(np.random.default_rng(seed).standard_normal(n))
    hz = np.fft.rfftfreq(n, 1 / rate)
    spectrum *= 1 / np.maximum(hz, 5.0)
    spectrum[0] = 0
    return np.fft.irfft(spectrum, n)


def noises(rate):
    n = SECONDS * rate
    made = {"walk-11": random_walk(n, 11), "walk-12": random_walk(n, 12),
            "shaped-1": shaped_brown(n, rate, 1), "shaped-2": shaped_brown(n, rate, 2)}
    return {k: v * 10 ** (LEVEL_DBFS / 20) / np.sqrt(np.mean(v ** 2)) for k, v in made.items()}


def band_powers(x, rate):
    hz, p = welch(x, rate, nperseg=8192)
    return np.array([p[(hz > 0) & (hz >= lo) & (hz < hi)].sum() if hi <= rate / 2 else np.nan
                     for lo, hi in zip(EDGES_HZ[:-1], EDGES_HZ[1:])])


def attenuation(x, y, rate):
    """dB per band and overall, the first and last half second left out."""
    n = min(len(x), len(y))
    x, y = x[rate // 2:n - rate // 2], y[rate // 2:n - rate // 2]
    return 10 * np.log10(band_powers(x, rate) / band_powers(y, rate)), 10 * np.log10(np.sum(x ** 2) / np.sum(y ** 2))


def clean(host, mode, x, rate, folder):
    """The cleaner's output for x, written and read as 16-bit WAV."""
    source, target = folder / "in.wav", folder / "out.wav"
    sf.write(str(source), x, rate, subtype="PCM_16")
    subprocess.run([host, str(source), str(target), "--mode", mode, "--level", "100"], check=True,
                   capture_output=True)
    return sf.read(str(source))[0], sf.read(str(target))[0]


def row(label, bands, total, extra=""):
    cells = " ".join("   -  " if np.isnan(v) else f"{v:6.1f}" for v in bands)
    return f"{label:28s} {cells} | {total:6.1f}{extra}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True)
    parser.add_argument("--mode", default="vi")
    args = parser.parse_args()
    speech48 = sf.read(str(SAMPLES / "clean.wav"))[0]
    bands = " ".join(f"{f'{lo}-{hi}':>6s}" for lo, hi in zip(EDGES_HZ[:-1], EDGES_HZ[1:]))
    print(f"{'attenuation (dB)':28s} {bands} |  total")
    with tempfile.TemporaryDirectory() as tmp:
        folder = pathlib.Path(tmp)
        for rate in (48000, 16000):
            speech, r = speech48 if rate == 48000 else resample_poly(speech48, 1, 3), rate // 1000
            x, y = clean(args.host, args.mode, speech, rate, folder)
            delay = estimate_delay(y, x, rate // 10)
            for name, noise in noises(rate).items():
                x, y = clean(args.host, args.mode, noise, rate, folder)
                print(row(f"{r} kHz {name} alone", *attenuation(x, remove_delay(y, delay, len(x)), rate)))
            for name, noise in noises(rate).items():
                noise = noise[:len(speech)] * np.sqrt(np.mean(speech ** 2) / np.mean(noise[:len(speech)] ** 2))
                x, y = clean(args.host, args.mode, speech + noise, rate, folder)
                y = remove_delay(y, delay, len(x))
                above = sosfiltfilt(butter(4, 20, "highpass", fs=rate, output="sos"), speech)
                extra = (f"   SI-SDR {si_sdr(x, speech):5.2f} -> {si_sdr(y, speech):5.2f} dB, above 20 Hz "
                         f"{si_sdr(x, above):5.2f} -> {si_sdr(y, above):5.2f} dB")
                print(row(f"{r} kHz {name} + speech", *attenuation(x, y, rate), extra))
            x, y = clean(args.host, args.mode, speech, rate, folder)
            y = remove_delay(y, delay, len(x))
            print(f"{r} kHz clean speech: SI-SDR {si_sdr(y, x):.1f} dB, level {level_change_db(x, y):+.2f} dB, "
                  f"delay {1000 * delay / rate:.2f} ms")


if __name__ == "__main__":
    main()
