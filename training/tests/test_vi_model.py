"""Voice-isolation model: weight files, the network step, the pipeline copies and the shipped model."""
import json
import pathlib
import struct
import tempfile
import types
import unittest

import numpy as np
import soundfile as sf
import torch
from scipy.signal import butter, sosfiltfilt

from training.metrics.levels import power_db
from training.metrics import si_sdr, stoi
from training.nc_model.loss import KEEP_FLOOR_DB
from training.vi_model import average, data, pipeline, train
from training.vi_model.clean import MODEL_DIR, Cleaner, MiniGruStep, resample
from training.vi_model.differentiable import Pipeline
from training.vi_model.engine_resampler import engine_resample
from training.vi_model.fp_config import fp_config
from training.vi_model.network import MiniGru
from training.vi_model.weight_file import WeightFileWriter, read_records, write_records

SAMPLES = MODEL_DIR.parents[1] / "samples"
# Regression guards for the shipped model on the samples, a little below what it measures
# (STOI 0.600 -> 0.640, SI-SDR against the speech 3.5 -> 11.3 dB, clean speech 34.8 dB at -0.7 dB
# of its level, noise lowered by 22.2 dB). The clean sample's clips join with steps in their DC
# offset, 11 dB below its power and all under 50 Hz, which the cleaner rightly removes; the
# speech it is scored against is that sample high-passed at 20 Hz.
MIN_STOI_GAIN = 0.035
MIN_NOISY_SISDR_DB = 10.5
MIN_CLEAN_SISDR_DB = 30.0
MAX_CLEAN_LEVEL_CHANGE_DB = 1.0
MIN_NOISE_ATTENUATION_DB = 19.0


class WeightFileTest(unittest.TestCase):
    def test_tensor_record_layout(self):
        blob = WeightFileWriter().add_tensor("W", np.array([[1, 2, 3], [4, 5, 6]], np.float32)).bytes()
        expected = (struct.pack("<i", 1) + b"W" + struct.pack("<I", 7) + struct.pack("<i", 2)
                    + struct.pack("<QQ", 2, 3) + struct.pack("<6f", 1, 2, 3, 4, 5, 6))
        self.assertEqual(blob, expected)

    def test_every_type_reads_back(self):
        rng = np.random.default_rng(1)
        m = rng.standard_normal((2, 3)).astype(np.float32)
        writer = (WeightFileWriter().add_float("f", 0.5).add_int("i", -7).add_string("Version", "TRV_0.0.1")
                  .add_float_vector("v", [1, 2]).add_matrix("m", m).add_float_vectors("vs", [[1], [2, 3]])
                  .add_matrices("ms", [m, m.T]).add_tensor("t", rng.standard_normal((2, 2, 2)))
                  .add_tensors("ts", [np.zeros(0), np.ones(4)]))
        r = read_records(writer.bytes())
        self.assertEqual((r["f"], r["i"], r["Version"]), (0.5, -7, "TRV_0.0.1"))
        np.testing.assert_array_equal(r["m"], m)
        np.testing.assert_array_equal(r["ms"][1], m.T)
        self.assertEqual([len(v) for v in r["vs"]], [1, 2])
        self.assertEqual(r["t"].shape, (2, 2, 2))
        self.assertEqual([t.shape for t in r["ts"]], [(0,), (4,)])

    def test_refused_record_leaves_bytes(self):
        writer = WeightFileWriter().add_int("a", 1)
        before = writer.bytes()
        for bad in (lambda: writer.add_tensor("t", np.zeros((0, 2))), lambda: writer.add_tensor("", np.ones(1)),
                    lambda: writer.add_matrix("m", np.zeros((0, 3))), lambda: writer.add_tensor("s", 1.0)):
            with self.assertRaises(ValueError):
                bad()
            self.assertEqual(writer.bytes(), before)


class NetworkTest(unittest.TestCase):
    def setUp(self):
        torch.manual_seed(3)
        self.model = MiniGru(16, features=600, outputs=150)
        self.features = torch.randn(2, 7, 600)

    def test_sequence_equals_steps(self):
        outputs, state = self.model(self.features)
        h = torch.zeros(2, 16)
        for k in range(7):
            h, y = self.model.step(h, self.features[:, k])
            torch.testing.assert_close(outputs[:, k], y)
        torch.testing.assert_close(state, h)

    def test_weight_file_step_matches_torch(self):
        weights = read_records(write_records(self.model.weight_records()))
        self.assertEqual(weights["WeightGRU"].shape, (16, 616))
        self.assertEqual([w.shape for w in weights["WeightLinear"]], [(16, 616), (16, 16), (16, 16), (150, 16)])
        step = MiniGruStep(weights)
        outputs, _ = self.model(self.features[:1])
        for k in range(7):
            np.testing.assert_allclose(step(self.features[0, k].numpy()), outputs[0, k].detach().numpy(),
                                       atol=1e-5)

    def test_widened_network_computes_the_same_and_can_learn(self):
        wide = self.model.widened(40)
        self.assertEqual(wide.state, 40)
        torch.testing.assert_close(wide(self.features)[0], self.model(self.features)[0])
        wide(self.features)[0].sum().backward()
        self.assertGreater(float(wide.head[2].weight.grad[:, 16:].abs().max()), 0.0)

    def test_head_reads_candidate_not_blended_state(self):
        with torch.no_grad():
            self.model.head[2].weight.zero_()
        outputs, _ = self.model(self.features)
        torch.testing.assert_close(outputs, torch.sigmoid(self.model.head[2].bias).expand_as(outputs))


class PipelineTest(unittest.TestCase):
    def test_band_layout(self):
        widths = [w for _, w in pipeline.band_edges()]
        self.assertEqual(widths, [1] * 60 + [2] * 30 + [4] * 30 + [8] * 30)
        np.testing.assert_array_equal(pipeline.band_matrix().sum(axis=0), np.ones(480))

    def test_loudness_gain_settles_on_a_steady_signal(self):
        raw = np.full((400, pipeline.FRAME), 500.0, np.float32)
        gains = pipeline.loudness_gains(raw)
        self.assertAlmostEqual(float(gains[0]), 2000 / np.sqrt((2000 ** 2 + 500 ** 2) / 2), places=3)
        self.assertAlmostEqual(float(gains[-1]), 4.0, places=4)
        np.testing.assert_array_equal(pipeline.loudness_gains(np.zeros((3, pipeline.FRAME), np.float32)), 1.0)

    def test_torch_copy_matches_numpy_and_passes_signal_at_full_gain(self):
        rng = np.random.default_rng(5)
        t = np.arange(9600) / pipeline.RATE
        x = (3000 * np.sin(2 * np.pi * 1000 * t) + 300 * rng.standard_normal(len(t))).astype(np.float32)
        raw = pipeline.frames(x)
        gains = pipeline.loudness_gains(raw)
        spectrum = np.fft.rfft(raw * pipeline.vorbis_window())
        mu, sd = np.full(150, 15.0), np.full(150, 3.0)
        expected = (pipeline.stack(pipeline.log_bands(spectrum, gains)) - np.tile(mu, 4)) / np.tile(sd, 4)
        pipe = Pipeline(mu, sd)
        torch_spectrum = pipe.analyse(torch.from_numpy(x)[None])
        features = pipe.features(torch_spectrum, torch.from_numpy(gains)[None])
        np.testing.assert_allclose(features[0].numpy(), expected, atol=2e-4)
        y = pipe.synthesise(torch_spectrum, torch.ones(1, len(raw), 150))[0].numpy()
        # Only the Nyquist bin is outside the filtered range.
        error = y[960:-960] - x[960:len(y) - 960]
        self.assertLess(power_db(error) - power_db(x), -40)


    def test_torch_synthesis_matches_the_reference_cleaner_with_the_dc_lobe_flattened(self):
        rng = np.random.default_rng(8)
        x = np.cumsum(rng.standard_normal(9600)).astype(np.float32) * 30
        raw = pipeline.frames(x)
        spectrum = np.fft.rfft(raw * pipeline.vorbis_window()).astype(np.complex64)
        gains = rng.uniform(0.05, 1.0, (len(raw), pipeline.BANDS)).astype(np.float32)
        expected = np.zeros((len(raw) + 1) * pipeline.STEP, np.float32)
        for k in range(len(raw)):
            mask = np.zeros(pipeline.BINS, np.float32)
            mask[:480] = (gains[k] ** 2) @ pipeline.band_matrix()
            mask = pipeline.flatten_dc_lobe(mask)
            self.assertTrue(np.all(mask[:3] == min((gains[k, :3] ** 2).min(), mask[0])))
            expected[k * pipeline.STEP:k * pipeline.STEP + pipeline.FRAME] += (
                np.fft.irfft(spectrum[k] * mask, n=pipeline.FRAME) * pipeline.vorbis_window())
        pipe = Pipeline(np.full(150, 15.0), np.full(150, 3.0))
        y = pipe.synthesise(torch.from_numpy(spectrum)[None], torch.from_numpy(gains)[None])[0].numpy()
        np.testing.assert_allclose(y, expected[pipeline.STEP:pipeline.STEP + len(y)], atol=0.05)

class EngineResamplerTest(unittest.TestCase):
    def test_48_to_32_khz_as_the_engine_converts_10_ms_frames(self):
        """320 samples per 480-sample frame (a partial frame dropped); a tone within the band comes through at
        its level, 25 samples late (padding of the first frame and the filter's delay); near the working
        rate's Nyquist frequency the converter's band edge takes it away."""
        t = np.arange(48000 + 100) / 48000
        for hz, gain_db in [(1000.0, 0.0), (6000.0, 0.0), (15500.0, -20.0)]:
            with self.subTest(hz=hz):
                y = engine_resample(10000 * np.sin(2 * np.pi * hz * t), 48000, 32000)
                self.assertEqual(len(y), 32000)
                tail = y[8000:]
                reference = 10000 * np.sin(2 * np.pi * hz * (np.arange(8000, 32000) - 25) / 32000)
                level = 10 * np.log10(np.mean(tail ** 2) / np.mean(reference ** 2))
                if gain_db == 0.0:
                    self.assertAlmostEqual(level, 0.0, delta=0.05)
                    self.assertLess(np.max(np.abs(tail - reference)), 100.0)
                else:
                    self.assertLess(level, gain_db)

    def test_equal_rates_pass_the_signal_clamped(self):
        x = np.array([0.0, 40000.0, -40000.0, 12.5], np.float32)
        np.testing.assert_array_equal(engine_resample(x, 32000, 32000), [0.0, 32767.0, -32768.0, 12.5])


class LossTest(unittest.TestCase):
    def test_competing_level_is_relative_to_the_main_talker(self):
        # The main talker below band 75, the competing one above (a 9600-sample DFT has ten bins per
        # bin of the pipeline's).
        spectrum = torch.fft.rfft(torch.from_numpy(np.random.default_rng(3).standard_normal((1, 9600)) * 1000))
        below = torch.arange(spectrum.shape[1]) < pipeline.band_edges()[75][0] * 10
        main, talker = (torch.fft.irfft(spectrum * m, n=9600).float() for m in (below, ~below))
        pipe = Pipeline(np.zeros(150), np.ones(150))
        frames = pipe.analyse(main).shape[1]
        # Squared gains act on amplitude, so power falls by 40 log10(gain) dB; turning everything
        # down lowers the competing talker no further than the main one.
        for upper, lower, expected in [(1.0, 1.0, 0.0), (0.5, 0.5, 0.0), (0.01, 0.01, 0.0),
                                       (0.5, 1.0, 40 * np.log10(0.5)), (0.01, 1.0, train.COMPETING_FLOOR_DB)]:
            gains = torch.full((1, frames, 150), lower)
            gains[..., 75:] = upper
            level = train.competing_level_db(pipe, talker, main, gains)
            self.assertAlmostEqual(float(level[0]), expected, delta=0.3, msg=(upper, lower))

    def test_ideal_band_mask_keeps_the_target_bands_and_ignores_silent_ones(self):
        spectrum = torch.fft.rfft(torch.from_numpy(np.random.default_rng(6).standard_normal((1, 9600)) * 1000))
        below = torch.arange(spectrum.shape[1]) < pipeline.band_edges()[75][0] * 10
        # Faded in and out, so the first and last frames hold no click across every band.
        fade = torch.from_numpy(np.minimum(1.0, np.minimum(np.arange(9600), np.arange(9600)[::-1].copy()) / 960))
        main, talker = (torch.fft.irfft(spectrum * m, n=9600).mul(fade).float() for m in (below, ~below))
        pipe = Pipeline(np.zeros(150), np.ones(150))
        frames = pipe.analyse(main).shape[1]
        split = torch.ones(1, frames, 150)
        split[..., 75:] = 0.0
        loss = lambda mixture, outputs: float(train.ideal_band_mask_loss(pipe, pipe.analyse(mixture), main, outputs))
        ones = torch.ones(1, frames, 150)
        # Band 74 reaches into the talker's bins: only that band may miss the split.
        self.assertLess(loss(main + talker, split), 0.01)
        self.assertAlmostEqual(loss(main + talker, ones), 0.5, delta=0.02)
        # With the talker gone, its bands (past the window's leakage) fall below the floor and no longer count.
        split[..., 75:90] = 1.0
        self.assertLess(loss(main, split), 1e-4)

    def test_si_sdr_term_saturates_at_the_cap(self):
        s = torch.from_numpy(np.random.default_rng(4).standard_normal((2, 4000)).astype(np.float32))
        noisy = s + torch.tensor([[0.1], [1.0]]) * torch.randn(2, 4000, generator=torch.Generator().manual_seed(4))
        self.assertAlmostEqual(float(train.neg_si_sdr(s, s)), -train.SI_SDR_CAP_DB, delta=0.01)
        # The cap adds its share to the error power: -10 log10(10^(-SI-SDR / 10) + 10^(-cap / 10)).
        capped = lambda db: -10 * np.log10(10 ** (-db / 10) + 10 ** (-train.SI_SDR_CAP_DB / 10))
        expected = -np.mean([capped(si_sdr(n.double().numpy(), t.double().numpy())) for n, t in zip(noisy, s)])
        self.assertAlmostEqual(float(train.neg_si_sdr(noisy, s)), expected, delta=0.1)

    def test_full_band_examples_only_ask_to_keep_the_teachers_gains_or_output(self):
        """With a teacher, examples at the working rate pay the squared distance of their gains from the
        teacher's, or in dB how far their output lies from the teacher's, and nothing else; the hosts' examples
        pay `run`'s terms alone."""
        rng = np.random.default_rng(8)
        noisy = torch.from_numpy((rng.standard_normal((3, 9600)) * 1000).astype(np.float32))
        pipe = Pipeline(np.zeros(150), np.ones(150))
        spectrum = pipe.analyse(noisy)
        batch = [noisy, noisy * 0.5, torch.ones(3, spectrum.shape[1]), torch.full((3,), 16000.0), torch.zeros(3, 9600)]
        torch.manual_seed(8)
        model, teacher = MiniGru(16), MiniGru(16)
        own = lambda rows: float(train.run(model, pipe, *(x[rows] for x in batch))[0])
        gains = lambda net: net(pipe.features(spectrum, batch[2]))[0].detach().double()
        output = lambda net: pipe.synthesise(spectrum, gains(net).float()).double()
        y, g = output(model), output(teacher)
        x = noisy[:, :y.shape[1]].double()
        distances = {False: ((gains(model) - gains(teacher)) ** 2).mean(dim=(1, 2)),
                     True: 10 * torch.log10(((y - g) ** 2).sum(-1) / (x ** 2).sum(-1) + 10 ** (KEEP_FLOOR_DB / 10))}
        for in_db, distance in distances.items():
            for rates, expected in [((16000, 8000, 24000), own([0, 1, 2])),
                                    ((0, 0, 0), 0.5 * float(distance.mean())),
                                    ((0, 8000, 0), own([1]) + 0.5 * float(distance[[0, 2]].mean()))]:
                with self.subTest(in_db=in_db, rates=rates):
                    loss = train.step_loss(model, teacher, pipe, (*batch, torch.tensor(rates)), 0.5, {}, in_db)
                    self.assertAlmostEqual(float(loss), expected, delta=1e-4 * max(1.0, abs(expected)))
            same = train.step_loss(model, model, pipe, (*batch, torch.zeros(3)), 0.5, {}, in_db)
            self.assertAlmostEqual(float(same), 0.5 * KEEP_FLOOR_DB if in_db else 0.0, places=4)

    def test_hosts_examples_with_the_talker_alone_also_keep_the_teachers_output(self):
        """With keep_clean_weight, a host's example whose main talker is heard alone (30 dB above the rest or
        more) pays the distance from the teacher's output on top of `run`'s terms; a noisy one does not."""
        rng = np.random.default_rng(9)
        noisy = torch.from_numpy((rng.standard_normal((3, 9600)) * 1000).astype(np.float32))
        pipe = Pipeline(np.zeros(150), np.ones(150))
        spectrum = pipe.analyse(noisy)
        target = torch.stack([noisy[0], noisy[1] * 0.5, noisy[2] * (1 - 10 ** (-40 / 20))])
        batch = [noisy, target, torch.ones(3, spectrum.shape[1]), torch.full((3,), 8000.0), torch.zeros(3, 9600)]
        torch.manual_seed(9)
        model, teacher = MiniGru(16), MiniGru(16)
        own = float(train.run(model, pipe, *batch)[0])
        output = lambda net: pipe.synthesise(spectrum, net(pipe.features(spectrum, batch[2]))[0]).detach().double()
        y, g = output(model), output(teacher)
        x = noisy[:, :y.shape[1]].double()
        distance = 10 * torch.log10(((y - g) ** 2).sum(-1) / (x ** 2).sum(-1) + 10 ** (KEEP_FLOOR_DB / 10))
        for weight, expected in [(0.0, own), (0.2, own + 0.2 * float(distance[[0, 2]].mean()))]:
            with self.subTest(weight=weight):
                loss = train.step_loss(model, teacher, pipe, (*batch, torch.full((3,), 8000)), 0.5, {}, True, weight)
                self.assertAlmostEqual(float(loss), expected, delta=1e-4 * max(1.0, abs(expected)))

    def test_hosts_can_have_their_own_noise_only_weight(self):
        """With host_quiet_weights, a host's examples train with its own noise-only weight and the other
        hosts' with the batch's, each group counting by its share of the hosts' examples."""
        rng = np.random.default_rng(10)
        noisy = torch.from_numpy((rng.standard_normal((4, 9600)) * 1000).astype(np.float32))
        pipe = Pipeline(np.zeros(150), np.ones(150))
        frames = pipe.analyse(noisy).shape[1]
        target = torch.stack([torch.zeros(9600), noisy[1] * 0.5, torch.zeros(9600), noisy[3] * 0.5])
        batch = [noisy, target, torch.ones(4, frames), torch.full((4,), 8000.0), torch.zeros(4, 9600)]
        rates = torch.tensor([8000, 16000, 8000, 0])
        torch.manual_seed(10)
        model = MiniGru(16)
        own = lambda rows, quiet: float(train.run(model, pipe, *(x[rows] for x in batch), quiet_weight=quiet)[0])
        for weights, expected in [({8000: 5.0}, 2 / 3 * own([0, 2], 5.0) + 1 / 3 * own([1], 1.0)),
                                  ({8000: 5.0, 16000: 3.0}, 2 / 3 * own([0, 2], 5.0) + 1 / 3 * own([1], 3.0)),
                                  ({16000: 3.0}, 2 / 3 * own([0, 2], 1.0) + 1 / 3 * own([1], 3.0))]:
            with self.subTest(weights=weights):
                loss = train.step_loss(model, model, pipe, (*batch, rates), 0.5, {"quiet_weight": 1.0}, True, 0.0,
                                       weights)
                self.assertAlmostEqual(float(loss), expected + 0.5 * KEEP_FLOOR_DB, delta=1e-4 * abs(expected))

    def test_quiet_term_is_zero_for_silence_and_grows_with_the_noise_left(self):
        """Per 10 dB the output of noise alone stays above the goal; examples with speech pay nothing."""
        rng = np.random.default_rng(7)
        noisy = torch.from_numpy((rng.standard_normal((2, 9600)) * 1000).astype(np.float32))
        target = torch.stack([torch.zeros(9600), noisy[1]])
        pipe = Pipeline(np.zeros(150), np.ones(150))
        frames = pipe.analyse(noisy).shape[1]
        batch = (noisy, target, torch.ones(2, frames), torch.full((2,), 16000.0), torch.zeros(2, 9600))
        # The squared gain acts on amplitude: the noise-only example's output is 40 log10(gain) dB down.
        for residual_db, expected in [(None, 0.0), (-40.0, 0.0), (-30.0, 0.0), (-20.0, 1.0), (-10.0, 2.0),
                                      (0.0, 3.0)]:
            gain = 0.0 if residual_db is None else 10 ** (residual_db / 40)
            outputs = torch.ones(2, frames, 150)
            outputs[0] = gain
            model = lambda features: (outputs, None)
            with self.subTest(residual_db=residual_db):
                term = (train.run(model, pipe, *batch, quiet_weight=2.0)[0] - train.run(model, pipe, *batch)[0]) / 2
                self.assertAlmostEqual(float(term), expected, delta=0.02)

    def test_noise_only_share(self):
        """The default share keeps the fixed slot; any share leaves the clean and nearly clean slots alone."""
        gen = types.SimpleNamespace(rng=lambda index, stream: np.random.default_rng([1, stream, index]))
        for share in (0.0, 1 / 16, data.NOISE_ONLY_SHARE, 0.25, data.NOISE_ONLY_MAX):
            with self.subTest(share=share):
                picked = np.array([data.noise_only(gen, i, share) for i in range(8000)])
                self.assertAlmostEqual(picked.mean(), share, delta=0.01)
                self.assertFalse(picked[0::8].any() or picked[4::8].any())
                if share >= data.NOISE_ONLY_SHARE:
                    self.assertTrue(picked[6::8].all())
        self.assertEqual(np.flatnonzero([data.noise_only(gen, i) for i in range(24)]).tolist(), [6, 14, 22])
        with self.assertRaises(ValueError):
            data.noise_only(gen, 1, 0.8)


class InitTest(unittest.TestCase):
    def test_a_run_started_from_trained_weights_reads_their_normalisation(self):
        """Fine-tuning keeps the feature normalisation the starting weights were trained with, whether they
        come from a training checkpoint or a model folder."""
        norm = {"weight_MU": [1.5] * 150, "weight_SD": [2.5] * 150}
        with tempfile.TemporaryDirectory() as tmp:
            tmp = pathlib.Path(tmp)
            torch.save({"model": {}, "normalisation": norm}, tmp / "with.pt")
            torch.save({"model": {}}, tmp / "without.pt")
            self.assertEqual(train.normalisation_of(tmp / "with.pt"), norm)
            self.assertIsNone(train.normalisation_of(tmp / "without.pt"))
        shipped = json.loads((MODEL_DIR / "fpConfig.json").read_text())["normalizationParams"]
        self.assertEqual(train.normalisation_of(MODEL_DIR),
                         {"weight_MU": shipped["weight_MU"], "weight_SD": shipped["weight_SD"]})

    def test_averaging_keeps_the_one_normalisation_and_refuses_an_unknown_one(self):
        """An average is exported with its normalisation: a checkpoint that lacks it is refused, not passed on."""
        norm = {"weight_MU": [1.5] * 150, "weight_SD": [2.5] * 150}
        other = {"weight_MU": [1.5] * 150, "weight_SD": [3.0] * 150}
        with tempfile.TemporaryDirectory() as tmp:
            tmp = pathlib.Path(tmp)
            for name, value, extra in (("a", 0.0, {"normalisation": norm}), ("b", 1.0, {"normalisation": norm}),
                                       ("other", 1.0, {"normalisation": other}), ("old", 1.0, {})):
                torch.save({"model": {"w": torch.full((2,), value)}, **extra}, tmp / f"{name}.pt")
            averaged = average.average(tmp / "a.pt", tmp / "b.pt", 0.25)
            self.assertEqual(averaged["normalisation"], norm)
            torch.testing.assert_close(averaged["model"]["w"], torch.full((2,), 0.25))
            for first, second, message in (("a", "old", "old.pt"), ("old", "old", "old.pt"),
                                           ("a", "other", "different feature normalisations")):
                with self.assertRaisesRegex(ValueError, message, msg=(first, second)):
                    average.average(tmp / f"{first}.pt", tmp / f"{second}.pt", 0.5)


class ShippedModelTest(unittest.TestCase):
    def test_configuration_holds_every_key(self):
        shipped = json.loads((MODEL_DIR / "fpConfig.json").read_text())
        self.assertEqual(set(shipped), set(fp_config([0.0], [1.0], [0.0], [1.0])))
        self.assertEqual(set(shipped["csdConfig"]), set(fp_config([0.0], [1.0], [0.0], [1.0])["csdConfig"]))
        self.assertEqual(len(shipped["normalizationParams"]["weight_MU"]), pipeline.BANDS)
        self.assertEqual(len(shipped["csdConfig"]["normalizationParams"]["weight_MU"]), 90)
        for params in (shipped["normalizationParams"], shipped["csdConfig"]["normalizationParams"]):
            self.assertTrue(all(sd > 0 for sd in params["weight_SD"]))
        self.assertEqual((shipped["csdEnabled"], shipped["vadEnabled"]), (True, False))

    @classmethod
    def setUpClass(cls):
        cleaner = Cleaner()
        cls.signals = {}
        for name in ("clean", "noise", "noisy"):
            x = sf.read(str(SAMPLES / f"{name}.wav"))[0]
            y = cleaner((resample(x, 48000, pipeline.RATE) * 32768).astype(np.float32)) / 32768
            cls.signals[name] = resample(x, 48000, pipeline.RATE), y

    def test_samples(self):
        """The voice-isolation figures of the shipped model on the noisy, noise and clean samples."""
        clean_in, clean_out = self.signals["clean"]
        noisy_in, noisy_out = self.signals["noisy"]
        noise_in, noise_out = self.signals["noise"]
        speech = sosfiltfilt(butter(4, 20, "highpass", fs=pipeline.RATE, output="sos"), clean_in)
        self.assertGreater(si_sdr(noisy_out, speech), MIN_NOISY_SISDR_DB)
        self.assertGreater(stoi(clean_in, noisy_out, pipeline.RATE) - stoi(clean_in, noisy_in, pipeline.RATE),
                           MIN_STOI_GAIN)
        self.assertGreater(si_sdr(clean_out, clean_in), MIN_CLEAN_SISDR_DB)
        self.assertLess(abs(power_db(clean_out) - power_db(clean_in)), MAX_CLEAN_LEVEL_CHANGE_DB)
        self.assertGreater(power_db(noise_in) - power_db(noise_out), MIN_NOISE_ATTENUATION_DB)
