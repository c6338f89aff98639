import dataclasses
import unittest

import numpy as np

from training.levels import active_power_db, power_db
from training.mixing import MixConfig, MixtureGenerator
from training.tests.synthetic import FS, keyboard, noise_pool, speech_pool

FIELDS = ("noisy", "target_nc", "target_vi", "speech", "interference", "noise")


def generator(seed=7, **overrides):
    rng = np.random.default_rng(0)
    config = dataclasses.replace(MixConfig(seconds=2.0, p_typing=0.5, p_babble=0.5), **overrides)
    return MixtureGenerator(speech_pool(rng), noise_pool(rng), keyboard(rng), config, seed)


class ReproducibilityTest(unittest.TestCase):
    def test_same_seed_and_index_same_mixture(self):
        a, b = generator(seed=7), generator(seed=7)
        for index in (0, 5, 123456):
            m1, m2 = a(index), b(index)  # drawn by separate generator objects
            for field in FIELDS:
                np.testing.assert_array_equal(getattr(m1, field), getattr(m2, field))
            self.assertEqual(m1.info, m2.info)

    def test_order_of_drawing_does_not_matter(self):
        g = generator()
        first = g(3).noisy
        g(4)
        np.testing.assert_array_equal(g(3).noisy, first)

    def test_other_index_or_seed_differs(self):
        base = generator(seed=7)(1).noisy
        self.assertFalse(np.array_equal(generator(seed=7)(2).noisy, base))
        self.assertFalse(np.array_equal(generator(seed=8)(1).noisy, base))


class LevelTest(unittest.TestCase):
    def test_requested_snr_is_met(self):
        cases = [  # (snr, config overrides)
            (-5.0, {}),
            (0.0, {"p_reverb": 1.0}),
            (12.5, {"p_band_limit": 1.0}),
            (25.0, {"p_competing": 1.0, "p_babble": 1.0, "p_typing": 1.0}),
        ]
        for snr, overrides in cases:
            g = generator(**overrides)
            for index in range(4):
                m = g(index, snr_db=snr)
                measured = active_power_db(m.speech, FS) - power_db(m.noise)
                self.assertAlmostEqual(measured, snr, delta=0.1, msg=(snr, overrides, index))
                np.testing.assert_allclose(m.noisy, m.speech + m.interference + m.noise, atol=1e-6)

    def test_random_draws_stay_in_range(self):
        g = generator()
        for index in range(12):
            m = g(index)
            self.assertTrue(-5 <= m.snr_db <= 25)
            self.assertLessEqual(np.max(np.abs(m.noisy)), 0.99 + 1e-6)
            self.assertAlmostEqual(active_power_db(m.speech, FS), m.speech_level_db, delta=0.01)
            self.assertLessEqual(m.speech_level_db, -10 + 1e-9)
            if not np.isclose(np.max(np.abs(m.noisy)), 0.99):  # peak limiting may lower the level
                self.assertGreaterEqual(m.speech_level_db, -45 - 1e-9)

    def test_clean_and_noise_only_items(self):
        g = generator()
        for index in range(4):
            self.assertTrue(-45 <= active_power_db(g.clean_speech(index), FS) <= -10 + 1e-6)
            self.assertLessEqual(np.max(np.abs(g.noise_only(index))), 0.99 + 1e-6)


class TargetTest(unittest.TestCase):
    def test_competing_talker_is_kept_only_for_noise_cancellation(self):
        g = generator(p_competing=1.0, p_reverb=0.0, p_band_limit=0.0)
        for index in range(6):
            m = g(index)
            np.testing.assert_allclose(m.target_vi, m.speech, atol=1e-6)
            np.testing.assert_allclose(m.target_nc, m.speech + m.interference, atol=1e-6)
            below = active_power_db(m.speech, FS) - active_power_db(m.interference, FS)
            self.assertAlmostEqual(below, m.info["competing_below_db"], delta=0.01)
            self.assertTrue(5 <= below <= 20)
            self.assertNotEqual(m.info["competing_speaker"], m.info["speaker"])

    def test_without_competing_talker_targets_agree(self):
        m = generator(p_competing=0.0, p_babble=1.0)(0)
        np.testing.assert_array_equal(m.target_nc, m.target_vi)
        self.assertFalse(np.any(m.interference))
        self.assertIn("babble", m.info["noise"])

    def test_reverberant_target_keeps_early_sound_only(self):
        m = generator(p_reverb=1.0, p_band_limit=0.0, p_competing=0.0)(2)
        tail = m.speech - m.target_vi
        self.assertGreater(power_db(tail), -100)          # late reverberation is in the input
        self.assertLess(power_db(tail), power_db(m.speech))

    def test_band_limit_recorded_and_applied(self):
        g = generator(p_band_limit=1.0)
        for index in range(4):
            m = g(index)
            self.assertIn(m.bandwidth_hz, MixConfig().band_limits_hz)
            spectrum = np.abs(np.fft.rfft(m.noisy)) ** 2
            freqs = np.fft.rfftfreq(len(m.noisy), 1 / FS)
            above = spectrum[freqs > m.bandwidth_hz * 1.5].sum() / spectrum.sum()
            self.assertLess(above, 1e-4)


if __name__ == "__main__":
    unittest.main()
