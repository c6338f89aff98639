import pathlib
import unittest

import numpy as np
import soundfile as sf

from training.metrics.levels import active_power_db, power_db

SAMPLES = pathlib.Path(__file__).resolve().parents[2] / "samples"


class SamplesTest(unittest.TestCase):
    def read(self, name):
        info = sf.info(str(SAMPLES / f"{name}.wav"))
        self.assertEqual((info.samplerate, info.channels, info.subtype), (48000, 1, "PCM_16"), name)
        self.assertTrue(5.0 <= info.duration <= 8.0, name)
        return sf.read(str(SAMPLES / f"{name}.wav"))[0]

    def test_noisy_is_clean_plus_noise_at_10_db(self):
        clean, noise, noisy = self.read("clean"), self.read("noise"), self.read("noisy")
        np.testing.assert_allclose(noisy, clean + noise, atol=1.5 / 32768)
        self.assertAlmostEqual(active_power_db(clean, 48000) - power_db(noise), 10.0, delta=0.1)
        self.assertLess(np.max(np.abs(noisy)), 1.0)

    def test_sources_are_attributed(self):
        text = (SAMPLES / "SOURCES.md").read_text()
        for needle in ("tuxpaint-stamps-default", "GPL-2", "blanket", "Alex 36917", "CC-BY-4.0"):
            self.assertIn(needle, text)


if __name__ == "__main__":
    unittest.main()
