import unittest

import numpy as np
from scipy.signal import butter, sosfiltfilt

from training.corpus import quality
from training.corpus.build import drop_reason
from training.corpus.split import VALIDATION_LANGUAGES, assign_splits, held_out, time_range
from training.mixing import NoisePool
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
        long_noise = entry(kind="noise", category="music", noise_kind="music", seconds=300.0)
        short_noise = entry(kind="noise", category="effects", noise_kind="effects", seconds=3.0)
        assign_splits([long_noise, short_noise])
        train, validation = time_range(long_noise, "train"), time_range(long_noise, "validation")
        self.assertEqual((train[0], train[1], validation[1]), (0.0, validation[0], 300.0))
        self.assertAlmostEqual(validation[1] - validation[0], 45.0)
        self.assertEqual([time_range(short_noise, s) is None for s in ("train", "validation")].count(True), 1)

    def test_whole_noise_files_of_every_kind_are_held_out(self):
        rng = np.random.default_rng(2)
        entries = [entry(kind="noise", category=kind, noise_kind=kind, seconds=float(rng.uniform(2, 200)),
                         sha256=f"{kind}{i}")
                   for kind, count in (("music", 12), ("babble", 2), ("transient", 40)) for i in range(count)]
        assign_splits(entries)
        for kind in ("music", "babble", "transient"):
            group = [e for e in entries if e["noise_kind"] == kind]
            held = [e for e in group if held_out(e)]
            self.assertTrue(0 < len(held) < len(group), kind)
            self.assertGreaterEqual(sum(e["seconds"] for e in held), 0.15 * sum(e["seconds"] for e in group))
            # No part of a held-out file trains; files that train keep no more than their tail out.
            self.assertTrue(all(time_range(e, "train") is None for e in held), kind)
            self.assertTrue(all(time_range(e, "train") for e in group if not held_out(e)), kind)

    def test_pools_take_only_their_part(self):
        entries = [entry(kind="noise", category="ambience", noise_kind="stationary", seconds=100.0, split=split,
                         wav=f"/{split}.wav", dropped=None)
                   for split in ("train", "validation", "by-time")]
        index = {"rate": 32000, "entries": entries}
        cases = [  # (split, held out only, {file: seconds})
            ("train", False, {"/train.wav": 100.0, "/by-time.wav": 85.0}),
            ("validation", False, {"/validation.wav": 100.0, "/by-time.wav": 15.0}),
            ("validation", True, {"/validation.wav": 100.0}),
        ]
        for split, held, expected in cases:
            clips = NoisePool.from_index(index, split, held_out_only=held).by_category["stationary"]
            self.assertEqual({c.source: round(c.seconds, 6) for c in clips}, expected, (split, held))

    def test_keys_and_rooms_split_whole(self):
        keys = [entry(kind="noise", category="keyboard", source=f"/wav/{code}-{side}.wav")
                for code in range(60) for side in (0, 1)]
        rooms = [entry(kind="room", category=room, source=f"/{room}-{side}.wav")
                 for room in ("street2", "greathall", "rakarrack-8") for side in "LR"]
        assign_splits(keys + rooms)
        for pair in zip(keys[::2], keys[1::2]):
            self.assertEqual(pair[0]["split"], pair[1]["split"])
        self.assertEqual({k["split"] for k in keys}, {"train", "validation"})
        self.assertEqual({r["category"]: r["split"] for r in rooms},
                         {"street2": "validation", "greathall": "train", "rakarrack-8": "validation"})


if __name__ == "__main__":
    unittest.main()
