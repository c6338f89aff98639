"""The bench at every rate the library takes: the band-limited target, scoring and fixed-rate cleaners."""
import pathlib
import shlex
import sys
import tempfile
import unittest

import numpy as np
import soundfile as sf

from training.bench import validation_set as vs
from training.bench.cleaners import Cleaner
from training.bench.runner import run_cleaner
from training.bench.score import BANDS, _score_item, band_limited
from training.metrics import si_sdr
from training.tests.synthetic import FS, speech_like

RATES = (8000, 16000, 24000, 32000, 44100, 48000)


def band_power(x, lo, hi):
    spectrum = np.abs(np.fft.rfft(np.asarray(x, dtype=np.float64))) ** 2
    freqs = np.fft.rfftfreq(len(x), 1 / FS)
    return np.sum(spectrum[(freqs >= lo) & (freqs < hi)])


class BandLimitedTargetTest(unittest.TestCase):
    def test_band_by_rate(self):
        """The target keeps its band below 0.8 × the Nyquist frequency of the rate or the corpus, whichever is
        lower, and below the corpus rate loses all from 1.15 × rate / 2 up (the resampler's transition lies
        between); at the corpus rate it is the target."""
        target = np.random.default_rng(1).standard_normal(4 * FS).astype(np.float32) * 0.1
        for rate in RATES:
            with self.subTest(rate=rate):
                limited = band_limited(target, FS, rate)
                if rate == FS:
                    np.testing.assert_array_equal(limited, target)
                self.assertEqual(len(limited), len(target))
                edge = min(rate, FS) / 2
                kept = band_power(limited, 0, 0.8 * edge) / band_power(target, 0, 0.8 * edge)
                self.assertAlmostEqual(10 * np.log10(kept), 0.0, delta=0.1)
                if rate < FS:
                    lost = band_power(limited, 1.15 * edge, FS / 2) / band_power(target, 1.15 * edge, FS / 2)
                    self.assertLess(10 * np.log10(lost), -50.0)


class ScoringAtRatesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        rng = np.random.default_rng(2)
        cls.target = speech_like(rng, 2.0) * 0.2
        cls.noise = rng.standard_normal(len(cls.target)).astype(np.float32) * 0.05

    def score(self, rate, it, input_32k, output_32k, target=None):
        """The row of one item whose input and output WAVs are written at rate as the validation set writes."""
        with tempfile.TemporaryDirectory() as folder:
            folder = pathlib.Path(folder)
            for sub, x in (("in", input_32k), ("out", output_32k)):
                (folder / sub).mkdir()
                vs.write_wav(folder / sub / f"{it['name']}.wav", x, rate, FS)
            return _score_item(it, target, folder / "in", folder / "out", 0.0, rate, FS, None)

    def test_mixtures(self):
        """A cleaner giving back the target as the rate carries it scores as a perfect one at every rate,
        over an input scored against that same target; at 8 and 16 kHz the whole target would mark it down."""
        it = {"name": "mix", "kind": "mixture", "bucket": (0, 5)}
        for rate in RATES:
            with self.subTest(rate=rate):
                row = self.score(rate, it, self.target + self.noise, self.target, self.target)
                self.assertGreater(row["sisdr_out"], 40.0)
                carried = vs.resample(vs.resample(self.target + self.noise, FS, rate), rate, FS)
                reference = si_sdr(carried.astype(np.float64), band_limited(self.target, FS, rate).astype(np.float64))
                self.assertAlmostEqual(row["sisdr_in"], reference, delta=0.01)
                perfect_output = vs.resample(vs.resample(self.target, FS, rate), rate, FS).astype(np.float64)
                whole_band = si_sdr(perfect_output, self.target.astype(np.float64))
                if rate <= 16000:
                    self.assertLess(whole_band, 25.0)

    def test_noise_and_clean_speech_in_the_band_the_rate_carries(self):
        """A cleaner halving its input is measured 6 dB down in every band the rate carries, and not at all in
        a band it does not (the band from rate / 2 up; above 8 kHz at 16 kHz and below)."""
        noise = {"name": "noise", "kind": "noise", "noise_kind": "stationary"}
        clean = {"name": "clean", "kind": "clean", "bandwidth_hz": 15000.0, "bandwidth_class": "wideband (> 8 kHz)"}
        for rate in RATES:
            with self.subTest(rate=rate):
                row = self.score(rate, noise, self.noise, self.noise * 0.5)
                self.assertAlmostEqual(row["attenuation_db"], 6.02, delta=0.05)
                for (lo, _), value in zip(BANDS, row["band_attenuation_db"]):
                    if lo < rate / 2:
                        self.assertAlmostEqual(value, 6.02, delta=0.1, msg=lo)
                    else:
                        self.assertIsNone(value, lo)
                row = self.score(rate, clean, self.target, self.target * 0.5)
                self.assertAlmostEqual(row["level_db"], -6.02, delta=0.05)
                self.assertEqual("level_above_8k_db" in row, rate > 16000)
                if rate > 16000:
                    self.assertAlmostEqual(row["level_above_8k_db"], -6.02, delta=0.3)


class FixedRateCleanerTest(unittest.TestCase):
    def test_runs_at_its_own_rate_and_gives_back_the_bench_rate(self):
        """A 48 kHz-only cleaner at 16 kHz gets its input at 48 kHz; its output comes back at 16 kHz, as long
        as the input and holding the input resampled there and back."""
        check = ("import sys, soundfile as sf; x, r = sf.read(sys.argv[1], dtype='int16'); "
                 "assert r == 48000, r; sf.write(sys.argv[2], x, r, subtype='PCM_16')")
        cleaner = Cleaner("copy48", f"{shlex.quote(sys.executable)} -c {shlex.quote(check)} {{in}} {{out}}", 48000)
        x = speech_like(np.random.default_rng(3), 1.0) * 0.2
        with tempfile.TemporaryDirectory() as folder:
            folder = pathlib.Path(folder)
            (folder / "in").mkdir()
            inputs = [folder / "in" / f"item{i}.wav" for i in range(2)]
            for path in inputs:
                vs.write_wav(path, x, 16000, FS)
            run_cleaner(cleaner, inputs, folder / "out", "nc", 2, 16000)
            for path in inputs:
                given = sf.read(str(path))[0]
                got, rate = sf.read(str(folder / "out" / path.name))
                self.assertEqual((rate, len(got)), (16000, len(given)))
                there_and_back = vs.resample(vs.resample(given, 16000, 48000), 48000, 16000)
                self.assertGreater(si_sdr(got, there_and_back.astype(np.float64)), 50.0)


if __name__ == "__main__":
    unittest.main()
