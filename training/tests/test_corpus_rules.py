import unittest

import numpy as np
from scipy.signal import butter, sosfiltfilt

from training.corpus import quality
from training.corpus.build import drop_reason
from training.corpus.split import VALIDATION_LANGUAGES, assign_splits, time_range
from training.tests.synthetic import FS, speech_like


class QualityTest(unittest.TestCase):
    def setUp(self):
        self.rng = np.random.default_rng(5)
        self.speech = speech_like(self.rng, 3.0)

    def test_clipped_fraction(self):
        sine = np.sin(2 * np.pi * 440 * np.arange(FS) / FS)
        self.assertEqual(quality.clipped_fraction(0.9 * sine), 0.0)
        # A sine driven 6 dB into clipping spends 2/3 of its time at full scale.
        self.assertAlmostEqual(quality.clipped_fraction(np.clip(2 * sine, -1, 1)), 2 / 3, delta=0.01)

    def test_snr_estimate_follows_noise_floor(self):
        x = self.speech / np.max(np.abs(self.speech))
        noise = self.rng.standard_normal(len(x))
        estimates = [quality.estimated_snr_db(x + 10 ** (-floor / 20) * noise) for floor in (20, 40, 60)]
        self.assertTrue(estimates[0] < estimates[1] < estimates[2], estimates)
        self.assertAlmostEqual(estimates[1] - estimates[0], 20, delta=3)

    def test_bandwidth_of_low_passed_noise(self):
        for cutoff in (4000, 7000, 11000):
            x = sosfiltfilt(butter(12, cutoff, fs=FS, output="sos"), self.rng.standard_normal(2 * FS))
            self.assertAlmostEqual(quality.bandwidth_hz(x, FS), cutoff, delta=1000)


def entry(**fields):
    base = {"kind": "speech", "seconds": 2.0, "peak": 0.8, "clipped": 0.0, "snr_db": 40.0,
            "bandwidth_hz": 15000.0, "category": "", "language": "en", "sha256": "0" * 64}
    return {**base, **fields}


class RulesTest(unittest.TestCase):
    def test_drop_reasons(self):
        cases = [
            ({}, None),
            ({"seconds": 0.1}, "too short"),
            ({"clipped": 0.01}, "clipped"),
            ({"peak": 2.5}, "clipped"),
            ({"bandwidth_hz": 3750.0}, "narrowband"),
            ({"snr_db": 12.0}, "noisy"),
            ({"undecodable": True, "seconds": 0.0}, "undecodable"),
            ({"kind": "noise", "level_db": -80.0, "snr_db": 0.0}, "silent"),
            ({"kind": "noise", "level_db": -30.0, "snr_db": 0.0, "clipped": 0.5}, None),
        ]
        for fields, reason in cases:
            self.assertEqual(drop_reason(entry(**fields)), reason, fields)

    def test_a_language_never_spans_both_splits(self):
        languages = ["en", "es", "cs", *sorted(VALIDATION_LANGUAGES)]
        entries = [entry(language=lang, speaker=f"{pkg}-{lang}") for lang in languages for pkg in "abc"]
        assign_splits(entries)
        for lang in languages:
            self.assertEqual(len({e["split"] for e in entries if e["language"] == lang}), 1, lang)
        # The asterisk English and Spanish prompts are one voice: both must train.
        self.assertEqual({e["split"] for e in entries if e["language"] in ("en", "es")}, {"train"})
        self.assertIn("validation", {e["split"] for e in entries})

    def test_long_noise_is_split_by_time_without_overlap(self):
        long_noise = entry(kind="noise", category="music", seconds=300.0)
        short_noise = entry(kind="noise", category="effects", seconds=3.0)
        keys = entry(kind="noise", category="keyboard", seconds=0.3)
        assign_splits([long_noise, short_noise, keys])
        train, validation = time_range(long_noise, "train"), time_range(long_noise, "validation")
        self.assertEqual((train[0], train[1], validation[1]), (0.0, validation[0], 300.0))
        self.assertAlmostEqual(validation[1] - validation[0], 45.0)
        self.assertEqual([time_range(short_noise, s) is None for s in ("train", "validation")].count(True), 1)
        self.assertEqual(keys["split"], "all")


if __name__ == "__main__":
    unittest.main()
