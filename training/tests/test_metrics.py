import unittest

import numpy as np
import torch

from scipy.signal import butter, sosfilt

from training.metrics import (band_level_change_db, estimate_delay, noise_attenuation_db, remove_delay, si_sdr,
                              speech_damage_db, stoi)
from training.metrics.stoi import third_octave_matrix
from training.metrics.stoi_torch import stoi as torch_stoi
from training.tests.synthetic import FS, speech_like


class SiSdrTest(unittest.TestCase):
    def setUp(self):
        rng = np.random.default_rng(1)
        self.s = speech_like(rng, 2.0).astype(np.float64)
        self.s -= self.s.mean()
        n = rng.standard_normal(self.s.size)
        n -= n.mean()
        self.n = n - np.dot(n, self.s) / np.dot(self.s, self.s) * self.s  # orthogonal to s

    def test_known_values(self):
        ratio_db = 10 * np.log10(np.dot(self.s, self.s) / np.dot(self.n, self.n))
        cases = [  # (estimate, expected dB or None for 'very high')
            (3.0 * self.s, None),
            (self.s + self.n, ratio_db),
            (0.01 * (self.s + self.n), ratio_db),           # scale-invariant
            (self.s + 0.1 * self.n, ratio_db + 20.0),
            (self.s + 0.5, None),                            # offsets are ignored
        ]
        for estimate, expected in cases:
            got = si_sdr(estimate, self.s)
            if expected is None:
                self.assertGreater(got, 100.0)
            else:
                self.assertAlmostEqual(got, expected, places=6)

    def test_length_mismatch_rejected(self):
        with self.assertRaises(ValueError):
            si_sdr(self.s[:-1], self.s)


class StoiTest(unittest.TestCase):
    def setUp(self):
        rng = np.random.default_rng(2)
        self.clean = speech_like(rng, 3.0).astype(np.float64)
        self.noise = rng.standard_normal(self.clean.size)

    def noisy(self, snr_db):
        gain = np.sqrt(np.mean(self.clean ** 2) / np.mean(self.noise ** 2)) * 10 ** (-snr_db / 20)
        return self.clean + gain * self.noise

    def test_identical_signals_score_one(self):
        self.assertAlmostEqual(stoi(self.clean, self.clean, FS), 1.0, places=6)
        self.assertAlmostEqual(stoi(self.clean, 0.1 * self.clean, FS), 1.0, places=6)

    def test_decreases_as_noise_grows(self):
        scores = [stoi(self.clean, self.noisy(snr), FS) for snr in (30, 10, 0, -10)]
        self.assertTrue(all(a > b for a, b in zip(scores, scores[1:])), scores)
        self.assertGreater(scores[0], 0.95)
        self.assertLess(scores[-1], 0.75)

    def test_any_input_rate(self):
        down = self.clean[::2]
        self.assertAlmostEqual(stoi(down, down, FS // 2), 1.0, places=6)

    def test_third_octave_bands(self):
        m = third_octave_matrix()
        freqs = np.arange(m.shape[1]) * 10000 / 512
        self.assertEqual(m.shape, (15, 257))
        first = freqs[m[0] > 0]
        self.assertTrue(first.min() < 150 < first.max())
        self.assertTrue(np.all(m.sum(axis=0) <= 1))  # bands do not overlap
        self.assertAlmostEqual(freqs[m[-1] > 0].max(), 150 * 2 ** (14 / 3 + 1 / 6), delta=2 * 10000 / 512)

    def test_too_short_rejected(self):
        with self.assertRaises(ValueError):
            stoi(self.clean[:FS // 4], self.clean[:FS // 4], FS)

    def test_differentiable_copy_follows_the_measure(self):
        cases = [self.clean] + [self.noisy(snr) for snr in (20, 5, -5)]
        expected = [stoi(self.clean, processed, FS) for processed in cases]
        processed = torch.tensor(np.stack(cases), requires_grad=True)
        scores = torch_stoi(torch.tensor(np.stack([self.clean] * len(cases))), processed, FS)
        np.testing.assert_allclose(scores.detach().numpy(), expected, atol=0.015)
        silent = torch.zeros(1, self.clean.size, dtype=torch.float64, requires_grad=True)
        scores = torch.cat([scores, torch_stoi(torch.tensor(self.clean[None]), silent, FS)])
        scores.sum().backward()
        self.assertTrue(torch.isfinite(processed.grad).all() and torch.isfinite(silent.grad).all())


class FilterMeasuresTest(unittest.TestCase):
    def test_delay_found_and_removed(self):
        rng = np.random.default_rng(3)
        x = speech_like(rng, 1.5) + 0.01 * rng.standard_normal(int(1.5 * FS))
        for delay in (0, 1, 480, 1234):
            out = np.concatenate([np.zeros(delay), 0.5 * x])[:len(x)]
            self.assertEqual(estimate_delay(out, x, max_delay=2000), delay)
            aligned = remove_delay(out, delay, len(x))
            self.assertEqual(len(aligned), len(x))
            self.assertGreater(speech_damage_db(x[:len(x) - delay], aligned[:len(x) - delay]), 100)

    def test_fractional_delay_found_and_removed(self):
        # Band-limited speech-like input through a delay of whole samples and a fraction, as a filter that
        # resamples gives: aligned to the nearest whole sample it would score about 23 dB, not above 50.
        rng = np.random.default_rng(5)
        x = speech_like(rng, 1.5)
        size = 1 << 16
        for delay in (480.5, 1280.25, 3.75):
            spectrum = np.fft.rfft(x, size) * np.exp(-2j * np.pi * np.fft.rfftfreq(size) * delay)
            out = np.fft.irfft(spectrum, size)[:len(x)]
            found = estimate_delay(out, x, max_delay=2000)
            self.assertAlmostEqual(found, delay, delta=1 / 32)
            usable = len(x) - int(np.ceil(delay)) - 64
            aligned = remove_delay(out, found, len(x))[:usable]
            self.assertGreater(speech_damage_db(x[:usable], aligned), 50)

    def test_noise_attenuation(self):
        noise = np.random.default_rng(4).standard_normal(FS)
        self.assertAlmostEqual(noise_attenuation_db(noise, 0.1 * noise), 20.0, places=9)
        self.assertAlmostEqual(noise_attenuation_db(noise, noise), 0.0, places=9)

    def test_level_change_above_a_frequency(self):
        x = np.random.default_rng(6).standard_normal(FS)
        low_passed = sosfilt(butter(8, 4000, fs=FS, output="sos"), x)
        cases = [  # (output, expected change above 8 kHz in dB, tolerance)
            (x, 0.0, 1e-9),
            (0.5 * x, -6.02, 0.01),
            (low_passed, -48.0, None),   # a 4 kHz low-pass removes the band above 8 kHz: at least 48 dB down
        ]
        for output, expected, tolerance in cases:
            got = band_level_change_db(x, output, FS, 8000)
            if tolerance is None:
                self.assertLess(got, expected)
            else:
                self.assertAlmostEqual(got, expected, delta=tolerance)


if __name__ == "__main__":
    unittest.main()
