import dataclasses
import unittest

import numpy as np

from training.metrics.levels import active_power_db, power_db
from training.mixing import Clip, MixConfig, MixtureGenerator, NoisePool
from training.mixing import coloured_noise as cn
from training.mixing import host_rate
from training.mixing.generator import LOW_FREQUENCY
from training.mixing.pools import low_frequency_name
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
            (5.0, {"p_clip": 1.0, "p_gated": 1.0, "p_transients": 1.0, "p_speed": 1.0, "p_formant_eq": 1.0}),
        ]
        for snr, overrides in cases:
            g = generator(**overrides)
            for index in range(4):
                m = g(index, snr_db=snr)
                measured = active_power_db(m.speech, FS) - power_db(m.noise)
                self.assertAlmostEqual(measured, snr, delta=0.1, msg=(snr, overrides, index))
                # Clipped inputs are the sum cut at their own peak; the others are the sum itself.
                level = np.max(np.abs(m.noisy))
                np.testing.assert_allclose(m.noisy, np.clip(m.speech + m.interference + m.noise, -level, level),
                                           atol=1e-6)

    def test_random_draws_stay_in_range(self):
        g = generator()
        for index in range(12):
            m = g(index)
            self.assertTrue(-5 <= m.snr_db <= 25)
            self.assertLessEqual(np.max(np.abs(m.noisy)), 0.99 + 1e-6)
            self.assertAlmostEqual(active_power_db(m.speech, FS), m.speech_level_db, delta=0.01)
            low, high = MixConfig().speech_level_db
            self.assertLessEqual(m.speech_level_db, high + 1e-9)
            if not np.isclose(np.max(np.abs(m.noisy)), 0.99):  # peak limiting may lower the level
                self.assertGreaterEqual(m.speech_level_db, low - 1e-9)

    def test_clean_and_noise_only_items(self):
        g = generator()
        for index in range(4):
            low, high = MixConfig().speech_level_db
            self.assertTrue(low <= active_power_db(g.clean_speech(index), FS) <= high + 1e-6)
            self.assertLessEqual(np.max(np.abs(g.noise_only(index))), 0.99 + 1e-6)


class TargetTest(unittest.TestCase):
    def test_competing_talker_is_kept_only_for_noise_cancellation(self):
        g = generator(p_competing=1.0, p_reverb=0.0, p_band_limit=0.0, p_capture_limit=0.0)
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

    def test_reverberant_target_is_dry_or_early_sound(self):
        same = dict(p_reverb=1.0, p_band_limit=0.0, p_capture_limit=0.0, p_competing=0.0)
        dry, early = generator(p_dry_target=1.0, **same), generator(p_dry_target=0.0, **same)
        for index in range(3):
            m_dry, m_early = dry(index), early(index)
            np.testing.assert_array_equal(m_dry.speech, m_early.speech)  # one room, two targets
            late, after_direct = m_early.speech - m_early.target_vi, m_dry.speech - m_dry.target_vi
            self.assertGreater(power_db(late), -100)          # late reverberation is in the input
            self.assertLess(power_db(late), power_db(after_direct) - 0.5)

    def test_band_limits_recorded_and_applied(self):
        def above(x, cutoff):
            """Share of the energy well above the cutoff (an eighth-order filter run twice: over 50 dB down)."""
            spectrum = np.abs(np.fft.rfft(x)) ** 2
            return spectrum[np.fft.rfftfreq(len(x), 1 / FS) > cutoff * 1.5].sum() / spectrum.sum()

        cases = [  # (overrides, limits, signals without content above the limit, signals with content)
            ({"p_band_limit": 1.0, "p_capture_limit": 0.0}, MixConfig().band_limits_hz,
             ("target_nc", "target_vi", "speech"), ("noise",)),
            ({"p_band_limit": 0.0, "p_capture_limit": 1.0}, MixConfig().capture_limits_hz,
             ("noisy", "target_nc", "noise"), ()),
        ]
        for overrides, limits, limited, wide in cases:
            g = generator(p_coloured_noise=1.0, p_clip=0.0, **overrides)
            for index in range(4):
                m = g(index)
                self.assertIn(m.bandwidth_hz, limits, overrides)
                for field in limited:
                    self.assertLess(above(getattr(m, field), m.bandwidth_hz), 1e-3, (overrides, field))
                for field in wide if m.bandwidth_hz < 8000 else ():
                    self.assertGreater(above(getattr(m, field), m.bandwidth_hz), 1e-3, (overrides, field))

    def test_overrides_pick_the_condition(self):
        g = generator()
        synthetic = {name for name, _ in cn.KINDS + cn.LOW_FREQUENCY_KINDS}
        synthetic |= {f"{name} with hum" for name in synthetic}
        for kind, names in (("stationary", synthetic | {"hiss"}), (LOW_FREQUENCY, synthetic), ("babble", {"babble"}),
                            ("transient", {"typing", "transients"})):
            for index in range(4):
                m = g(index, noise_kind=kind, competing=False, reverb=False, band_limit_hz=3400.0)
                self.assertLessEqual(set(m.info["noise"]), names, kind)
                self.assertEqual((m.info["noise_kind"], m.info["room"], m.bandwidth_hz), (kind, "", 3400.0))
                self.assertFalse(np.any(m.interference))



def band_share(x, low_hz, high_hz):
    spectrum = np.abs(np.fft.rfft(x.astype(np.float64))) ** 2
    freqs = np.fft.rfftfreq(len(x), 1 / FS)
    return spectrum[(freqs >= low_hz) & (freqs < high_hz)].sum() / spectrum.sum()


class StationaryNoiseTest(unittest.TestCase):
    def test_low_frequency_family_lives_low(self):
        """Each low-frequency generator puts its power where its name says; all have unit deviation."""
        cases = [  # (generator, band (Hz), least share of the power in it)
            ("deep coloured", (0, 500), 0.5), ("rumble", (0, 400), 0.95), ("engine", (0, 1200), 0.9),
            ("hum", (40, 320), 0.95), ("rumble and hiss", (0, 400), 0.05), ("rumble and hiss", (1000, 16000), 0.05),
        ]
        for name, (lo, hi), share in cases:
            for seed in range(4):
                x = cn.GENERATORS[name](np.random.default_rng(seed), 4 * FS, FS)
                self.assertEqual(x.dtype, np.float32)
                self.assertAlmostEqual(float(np.std(x)), 1.0, places=3)
                self.assertGreater(band_share(x, lo, hi), share, (name, seed))

    def test_brown_noise_falls_six_db_per_octave(self):
        x = cn.brown_noise(np.random.default_rng(1), 8 * FS, FS)
        for lo in (250, 500, 1000, 2000):
            ratio = 10 * np.log10(band_share(x, lo, 2 * lo) / band_share(x, 2 * lo, 4 * lo))
            self.assertAlmostEqual(ratio, 3.0, delta=0.5)  # -6 dB per octave in density, +3 for the wider band

    def test_every_generator_has_zero_mean_and_unit_power(self):
        """A mean would put power at 0 Hz, which no microphone passes and a cleaner's DC removal would score."""
        generators = {**cn.GENERATORS, "brown": cn.brown_noise,
                      "stationary draw": lambda rng, n, fs: cn.stationary_noise(rng, n, fs)[0],
                      "low-frequency draw": lambda rng, n, fs: cn.stationary_noise(rng, n, fs,
                                                                                  cn.LOW_FREQUENCY_KINDS)[0]}
        for name, generate in generators.items():
            for seed in range(12):
                x = generate(np.random.default_rng(seed), 2 * FS, FS).astype(np.float64)
                self.assertLess(abs(np.mean(x)), 1e-3 * np.std(x), (name, seed))
                self.assertAlmostEqual(float(np.mean(x ** 2)), 1.0, places=3, msg=(name, seed))

    def test_draw_is_reproducible_and_covers_kinds(self):
        draw = lambda seed: cn.stationary_noise(np.random.default_rng(seed), FS, FS, cn.LOW_FREQUENCY_KINDS)
        np.testing.assert_array_equal(draw(3)[0], draw(3)[0])
        names = {draw(seed)[1].removesuffix(" with hum") for seed in range(60)}
        self.assertEqual(names, {name for name, _ in cn.LOW_FREQUENCY_KINDS})

    def test_low_frequency_recordings_are_found_and_drawn_more(self):
        for name, low in (("wind_howl.ogg", True), ("city-traffic2", True), ("Engine_idle", True),
                          ("birds_morning", False), ("windows", False), ("training", False)):
            self.assertEqual(low_frequency_name(name), low, name)
        rng = np.random.default_rng(0)
        rumble = Clip(cn.rumble(rng, FS, FS) * 0.1, 1.0, group="traffic", weight=100.0)
        hiss = Clip(rng.standard_normal(FS).astype(np.float32) * 0.1, 1.0, group="traffic")
        pool = NoisePool([rumble, hiss], [rumble])
        g = MixtureGenerator(speech_pool(rng), pool, keyboard(rng), MixConfig(seconds=1.0, p_noise_eq=0.0), 3)
        low = [band_share(g(i, noise_kind="traffic").noise, 0, 300) for i in range(6)]
        self.assertGreater(np.median(low), 0.9)


if __name__ == "__main__":
    unittest.main()


class HostRateTest(unittest.TestCase):
    """Input as a host at 8, 16 or 24 kHz hands it to the library: band-limited, back at 32 kHz, aligned."""

    def test_band_above_half_the_host_rate_is_empty_and_input_stays_aligned(self):
        rng = np.random.default_rng(3)
        x = (rng.standard_normal(32000) * 3000).astype(np.float32)
        freqs = np.fft.rfftfreq(len(x), 1 / 32000)
        for rate in host_rate.HOST_RATES:
            with self.subTest(rate=rate):
                noisy = host_rate.through_host_rate(x, rate)
                target = host_rate.through_host_rate(x, rate, quantise=False)
                self.assertEqual(len(noisy), len(x))
                power = np.abs(np.fft.rfft(noisy)) ** 2
                kept = power[freqs < 0.45 * rate].mean()
                self.assertLess(10 * np.log10(power[freqs > 0.55 * rate].mean() / kept), -40)
                # The input differs from its target by the 16-bit rounding alone.
                self.assertLess(power_db(noisy - target) - power_db(target), -60)
                # The converter's delay is the same for both and leaves the kept band in place.
                self.assertGreater(np.dot(noisy, target) / np.dot(target, target), 0.99)

    def test_batch_share_and_bandwidth(self):
        x = np.random.default_rng(4).standard_normal((40, 3200)).astype(np.float32) * 1000
        bandwidth = np.full(40, 16000.0, np.float32)
        rng = np.random.default_rng(5)
        state = rng.bit_generator.state
        unchanged = host_rate.band_limited_batch(x, x, bandwidth, rng, 0.0)
        self.assertEqual(rng.bit_generator.state, state)  # a share of 0 draws nothing
        np.testing.assert_array_equal(unchanged[0], x)
        noisy, target, limited, rates = host_rate.band_limited_batch(x, x, bandwidth, rng, 0.5)
        self.assertTrue(0 < np.count_nonzero(rates) < 40)
        self.assertTrue(set(rates[rates > 0]) <= set(host_rate.HOST_RATES))
        np.testing.assert_array_equal(limited, np.where(rates > 0, rates / 2, 16000.0))
        np.testing.assert_array_equal(noisy[rates == 0], x[rates == 0])
