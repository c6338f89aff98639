"""Composition of the bench's validation set, drawn from small synthetic pools."""
import collections
import dataclasses
import unittest

import numpy as np

from training.bench import validation_set as vs
from training.mixing import Clip, MixtureGenerator, NoisePool, SpeechPool
from training.tests.synthetic import FS, keyboard, speech_like


def generators():
    rng = np.random.default_rng(4)
    speech = SpeechPool(Clip(speech_like(rng, 1.0), 1.0, bandwidth, f"voice{s}")
                        for s, bandwidth in enumerate((5500.0, 7000.0, 15000.0, 15000.0, 12000.0)) for _ in range(2))
    wide = SpeechPool(c for s in speech.speakers for c in speech.by_speaker[s] if c.bandwidth_hz >= vs.WIDEBAND_HZ)
    noise = NoisePool([Clip(rng.standard_normal(FS).astype(np.float32) * 0.1, 1.0, group=kind)
                       for kind in vs.NOISE_KINDS])
    config = dataclasses.replace(vs.CONFIG, seconds=0.5)
    return (MixtureGenerator(speech, noise, keyboard(rng), config, vs.SEED),
            MixtureGenerator(wide, noise, keyboard(rng), config, vs.SEED))


class ValidationSetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.items = list(vs._draw(*generators()))

    def test_counts_and_cells(self):
        kinds = collections.Counter((it["kind"], it.get("group")) for it, _, _ in self.items)
        self.assertEqual(kinds, {("mixture", "main"): 180, ("mixture", "competing"): 24, ("noise", None): 24,
                                 ("clean", None): 24, ("mixture", "low-frequency"): 24,
                                 ("noise", "low-frequency"): 8})
        cells = collections.Counter((tuple(it["bucket"]), it["noise_kind"]) for it, _, _ in self.items
                                    if it.get("group") == "main")
        self.assertEqual(set(cells.values()), {vs.PER_CELL})
        self.assertEqual(len(cells), len(vs.SNR_BUCKETS) * len(vs.NOISE_KINDS))
        self.assertEqual(len({it["name"] for it, _, _ in self.items}), len(self.items))

    def test_conditions_are_met(self):
        for it, x, targets in self.items:
            if it["kind"] != "mixture":
                self.assertIsNone(targets)
                continue
            lo, hi = it["bucket"]
            self.assertTrue(lo <= it["snr_db"] <= hi, it["name"])
            self.assertEqual(len(x), len(targets["nc"]))
            competing = it["group"] == "competing"
            self.assertEqual("competing_below_db" in it["info"], competing, it["name"])
            if competing:
                self.assertTrue(5 <= it["info"]["competing_below_db"] <= 15)
            else:
                np.testing.assert_array_equal(targets["nc"], targets["vi"])
        main = [it for it, _, _ in self.items if it.get("group") == "main"]
        self.assertEqual(sum(it["reverberant"] for it in main), 60)
        classes = collections.Counter(it["bandwidth_class"] for it in main)
        self.assertEqual(classes[vs.bandwidth_class(3400)], 30)
        self.assertGreaterEqual(classes[vs.bandwidth_class(15000)], 90)


if __name__ == "__main__":
    unittest.main()
