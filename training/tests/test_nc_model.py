"""The noise-cancellation model's pipeline copy, streaming reference and export."""
import json
import pathlib
import tempfile
import types
import unittest

import numpy as np
import onnx
import torch

from training.nc_model import average, level_check, loss, onnx_eval, pipeline, quantize, stream, train
from training.metrics import noise_attenuation_db, speech_damage_db
from training.nc_model.enhance import clean
from training.nc_model.export import EXPORT_DIR, export, load
from training.nc_model.model import NcNet, NetConfig, weights

SMALL = NetConfig(band_embed=8, low_embed=8, encoder=16, decoder=8, df_bins=40)
SMALL_WIDE = NetConfig(band_embed=8, low_embed=8, encoder=16, encoder_groups=1, decoder=8, df_bins=150,
                       gain_skip=False)


def run_graph_hops(model, log_power, complex_features):
    """Masks [hops, 481] and coefficients [hops, 1500] of the one-hop graph over hops, states from zeros."""
    step = stream.GraphStepper(model)
    masks, coefficients = zip(*(step(lp, cf) for lp, cf in zip(log_power, complex_features)))
    return np.array(masks), np.array(coefficients)


def random_network(config, seed):
    torch.manual_seed(seed)
    net = NcNet(config).eval()
    for p in list(net.df_out.parameters()) + list(net.gain_out.parameters()):
        torch.nn.init.normal_(p, std=0.3)
    return net


def feature_hops(hops, seed):
    """Log power around the typical level and complex features at its scale, some hops loud enough to clamp."""
    rng = np.random.default_rng(seed)
    log_power = (150 + 20 * rng.standard_normal((hops, 481)) + np.linspace(-30, 30, hops)[:, None])
    loudness = np.where(rng.random((hops, 1)) < 0.2, 40.0, 1.0)
    complex_features = loudness * np.exp(log_power[:, np.repeat(np.arange(150), 2)] / 20) * rng.standard_normal((hops, 300))
    return log_power.astype(np.float32), complex_features.astype(np.float32)


class IdentityNet(torch.nn.Module):
    """A constant gain everywhere (1 unless given) and a deep filter that passes the current frame."""

    def __init__(self, gain=1.0):
        super().__init__()
        self.gain = gain

    def forward(self, log_power, complex_features):
        mask = torch.full_like(log_power, self.gain)
        coefficients = torch.zeros(*log_power.shape[:2], 5, 150, dtype=torch.complex64)
        coefficients[..., -1, :] = 1
        return mask, coefficients


class PipelineTest(unittest.TestCase):
    def test_neutral_network_reconstructs_the_input(self):
        x = torch.randn(2, 20 * pipeline.HOP) * 3000
        y = pipeline.run(IdentityNet(), x)
        usable = x.shape[-1] - pipeline.HOP
        np.testing.assert_allclose(y[:, :usable].numpy(), x[:, :usable].numpy(), atol=0.05)

    def test_deep_filter_takes_the_oldest_frame_first(self):
        rng = np.random.default_rng(1)
        spectrum = rng.normal(size=(1, 7, 3)) + 1j * rng.normal(size=(1, 7, 3))
        coef = rng.normal(size=(1, 7, 4, 3)) + 1j * rng.normal(size=(1, 7, 4, 3))
        got = pipeline.deep_filter(torch.from_numpy(spectrum), torch.from_numpy(coef)).numpy()
        for t in range(7):
            want = sum(coef[0, t, k] * (spectrum[0, t - 3 + k] if t - 3 + k >= 0 else 0) for k in range(4))
            np.testing.assert_allclose(got[0, t], want, atol=1e-12)

    def test_level_scales_follow_the_energy_history(self):
        config = pipeline.PipelineConfig()
        energy = lambda e: e * config.train_volume ** 2 * pipeline.FRAME
        # A first frame of relative energy 3 averages with the initial 1.0; silence leaves the history alone.
        np.testing.assert_allclose(pipeline.level_scales(np.array([energy(3.0), 0.0]), config),
                                   [1 / np.sqrt(2), 1 / np.sqrt(2)], rtol=1e-6)
        rng = np.random.default_rng(2)
        energies = energy(rng.choice([0.0, 1e-6, 0.5, 4.0, 30.0], size=450))
        history = stream.RescaledCoeffBuffer(config)
        want = []
        for e in energies:
            relative = np.float32(np.float32(e / config.train_volume ** 2) / np.float32(pipeline.FRAME))
            if relative >= np.float32(config.energy_threshold):
                history.push(relative)
            want.append(1 / np.sqrt(history.mean()))
        np.testing.assert_allclose(pipeline.level_scales(energies, config), want, rtol=1e-5)
        self.assertEqual(len(history.values), config.max_buffer_size)


class NetworkTest(unittest.TestCase):
    def test_bins_above_the_learned_filter_keep_the_identity(self):
        torch.manual_seed(4)
        net = NcNet(SMALL).eval()
        for p in net.parameters():
            torch.nn.init.normal_(p, std=0.3)
        log_power, features = torch.randn(1, 6, 481) * 10 + 100, torch.randn(1, 6, 300) * 300
        with torch.no_grad():
            _, batched = net(log_power, features)
            states = [torch.zeros(s) for s in net.state_shapes()]
            for t in range(6):
                _, stepped, *states = net.step(log_power[:, t], features[:, t], *states)
        stepped = torch.view_as_complex(stepped.reshape(5, 150, 2))
        identity = torch.zeros(5, 150 - SMALL.df_bins, dtype=torch.complex64)
        identity[-1] = 1
        for coefficients in (batched[0, -1], stepped):
            np.testing.assert_array_equal(coefficients[:, SMALL.df_bins:].numpy(), identity.numpy())
            self.assertGreater((coefficients[:, :SMALL.df_bins] - identity[:, :1]).abs().min().item(), 0)


class LossTest(unittest.TestCase):
    def test_speech_gain_ignores_left_over_noise(self):
        rng = np.random.default_rng(5)
        target = rng.normal(size=(1, 32000))
        noise = rng.normal(size=(1, 32000))
        noise -= (noise @ target.T) / (target @ target.T) * target  # orthogonal to the target
        for gain, noise_gain in [(1.0, 0.0), (0.5, 0.0), (0.5, 1.0), (1.0, 3.0), (2.0, 0.1)]:
            output = gain * target + noise_gain * noise
            got = loss.speech_gain_db(torch.from_numpy(output), torch.from_numpy(target)).item()
            self.assertAlmostEqual(got, 20 * np.log10(gain), places=4, msg=(gain, noise_gain))

    def test_high_band_gain_measures_only_the_band_above_8_khz(self):
        rng = np.random.default_rng(6)
        target = rng.normal(size=(2, 32000))
        spectrum = np.fft.rfft(target)
        freqs = np.fft.rfftfreq(32000, 1 / 32000)
        for high_gain in (1.0, 0.5, 0.1):
            output = np.fft.irfft(spectrum * np.where(freqs >= 8000, high_gain, 0.7), 32000)
            got = loss.high_band_gain_db(torch.from_numpy(output), torch.from_numpy(target),
                                         torch.tensor([16000.0, 12000.0], dtype=torch.float64), 32000)
            np.testing.assert_allclose(got.numpy(), 20 * np.log10(high_gain), atol=0.3)


class KeepTest(unittest.TestCase):
    def test_full_band_excerpts_only_ask_for_the_teachers_output(self):
        """With a teacher, excerpts at the working rate pay only their spectral distance from the teacher's
        output (weighted); the hosts' excerpts pay the loss's terms alone."""
        torch.manual_seed(9)
        noisy = torch.randn(3, 20 * pipeline.HOP) * 3000
        target = noisy * 0.5
        bandwidth = torch.full((3,), 16000.0)
        args = types.SimpleNamespace(sisdr_weight=0.3, level_weight=0.2, stoi_weight=0.0, quiet_weight=1.0,
                                     keep_weight=2.0)
        usable = noisy.shape[-1] - pipeline.HOP
        net, teacher = IdentityNet(), IdentityNet(0.5)
        output = pipeline.run(net, noisy)[:, :usable]

        def own(rows):
            return float(loss.loss(output[rows], target[rows, :usable], noisy[rows, :usable], bandwidth[rows],
                                   pipeline.RATE, args.sisdr_weight, args.level_weight, args.stoi_weight,
                                   args.quiet_weight)[0])

        def kept(rows):
            return args.keep_weight * float(loss.keep_distance_db(output[rows], output[rows] * 0.5,
                                                                   noisy[rows, :usable]))

        for hosts, expected in [((8000, 16000, 24000), own([0, 1, 2])), ((0, 0, 0), kept([0, 1, 2])),
                                ((16000, 0, 0), own([0]) + kept([1, 2]))]:
            with self.subTest(hosts=hosts):
                got, _ = train.step_loss(net, teacher, noisy, target, bandwidth, torch.tensor(hosts), None, args)
                self.assertAlmostEqual(float(got), expected, delta=1e-4 * max(1.0, abs(expected)))
        same, _ = train.step_loss(net, net, noisy, target, bandwidth, torch.zeros(3, dtype=torch.long), None, args)
        self.assertAlmostEqual(float(same), args.keep_weight * loss.KEEP_FLOOR_DB, places=4)

    def test_keep_distance_is_the_differences_energy_relative_to_the_input_in_db(self):
        rng = np.random.default_rng(3)
        noisy, goal, difference = (rng.standard_normal((2, 4000)) for _ in range(3))
        difference *= np.array([[1e-2], [1e-4]])
        expected = np.mean([10 * np.log10((d ** 2).sum() / (x ** 2).sum() + 1e-6) for d, x in zip(difference, noisy)])
        got = loss.keep_distance_db(*(torch.from_numpy(a) for a in (goal + difference, goal, noisy)))
        self.assertAlmostEqual(float(got), expected, places=6)


class MemoryPool:
    """Mixtures held in memory, shaped as the training pool."""

    def __len__(self):
        return len(self.noisy)


class RemixTest(unittest.TestCase):
    def test_remixed_excerpts_carry_another_noise_at_a_drawn_snr(self):
        rng = np.random.default_rng(8)
        pool = MemoryPool()
        pool.target = rng.normal(size=(6, 4000)).astype(np.float16)
        pool.noisy = (pool.target + rng.normal(size=(6, 4000)) * rng.uniform(0.1, 3, (6, 1))).astype(np.float16)
        pool.target[5] = 0  # a noise-only mixture: nothing to set an SNR against
        noisy, target, picks = train.excerpts(pool, rng, 64, 1000)
        np.testing.assert_array_equal(train.remix(noisy, target, pool, rng, 0.0), noisy)
        mixed = train.remix(noisy, target, pool, rng, 1.0)
        speech = np.mean(target ** 2, -1)
        snr = 10 * np.log10(speech[picks != 5] / np.mean((mixed - target)[picks != 5] ** 2, -1))
        self.assertTrue(np.all((snr > train.REMIX_SNR_DB[0] - 1e-3) & (snr < train.REMIX_SNR_DB[1] + 1e-3)), snr)
        self.assertGreater(np.ptp(snr), 10, "the SNR is drawn afresh for every excerpt")
        np.testing.assert_array_equal(mixed[picks == 5], noisy[picks == 5])


class AverageTest(unittest.TestCase):
    def test_weights_between_two_runs_of_one_network(self):
        torch.manual_seed(3)
        first, second = weights(NcNet(SMALL)), weights(NcNet(SMALL))
        for share in (0.0, 0.25, 1.0):
            mixed = average.average(first, second, share)["model"]
            for name, value in first["model"].items():
                torch.testing.assert_close(mixed[name], value + share * (second["model"][name] - value),
                                           msg=(name, share))
        with self.assertRaisesRegex(ValueError, "configurations"):
            average.average(first, weights(NcNet(SMALL_WIDE)), 0.5)


class LevelCheckTest(unittest.TestCase):
    def test_levels_follow_a_constant_gain_whole_band_and_above_8_khz(self):
        rng = np.random.default_rng(7)
        speech = (rng.normal(size=(2, 64000)) * 0.05).astype(np.float32)
        for gain in (1.0, 0.5):
            whole, above = level_check.levels(IdentityNet(gain), speech, np.array([16000.0, 7000.0]))
            np.testing.assert_allclose(whole, 20 * np.log10(gain), atol=0.05)
            self.assertAlmostEqual(above[0], 20 * np.log10(gain), delta=0.05)
            self.assertTrue(np.isnan(above[1]), "a band-limited talker has no level above 8 kHz")


class StreamingTest(unittest.TestCase):
    def test_hop_by_hop_pipeline_equals_the_training_pipeline_delayed(self):
        torch.manual_seed(3)
        net = NcNet(SMALL).eval()
        for p in net.df_out.parameters():
            torch.nn.init.normal_(p, std=0.05)
        rng = np.random.default_rng(3)
        x = (rng.normal(size=40 * pipeline.HOP) * np.linspace(200, 6000, 40 * pipeline.HOP)).astype(np.float32)
        with torch.no_grad():
            batched = pipeline.run(net, torch.from_numpy(x)[None])[0].numpy()
        streamed = stream.process(net, x, frame_ms=10)
        delay = stream.OUTPUT_DELAY[10]
        usable = len(x) - pipeline.HOP
        np.testing.assert_allclose(streamed[delay:usable], batched[:usable - delay], atol=0.05, rtol=1e-3)
        np.testing.assert_array_equal(streamed[:delay - pipeline.HOP], 0)


class ExportTest(unittest.TestCase):
    def _export(self, net):
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "net.onnx"
            export(net, path, int8=False)
            return onnx.load(str(path))

    def test_one_hop_graph_has_fixed_shapes_and_paired_states(self):
        for config in (SMALL, SMALL_WIDE):
            model = self._export(NcNet(config))
            onnx.checker.check_model(model)
            shape = lambda v: [d.dim_value for d in v.type.tensor_type.shape.dim]
            inputs = [shape(v) for v in model.graph.input]
            outputs = [shape(v) for v in model.graph.output]
            self.assertEqual(inputs[:2], [[1, 481], [1, 300]])
            self.assertEqual(outputs[:2], [[1, 481], [1, 1500]])
            self.assertEqual(inputs[2:], outputs[2:])
            self.assertTrue(all(d > 0 for s in inputs for d in s))

    def test_one_hop_graph_computes_the_network_hop_by_hop(self):
        log_power, complex_features = feature_hops(30, seed=5)
        for seed, config in enumerate((SMALL, SMALL_WIDE)):
            net = random_network(config, seed)
            with torch.no_grad():
                mask, coefficients = net(torch.from_numpy(log_power)[None], torch.from_numpy(complex_features)[None])
            graph_mask, graph_coefficients = run_graph_hops(self._export(net), log_power, complex_features)
            np.testing.assert_allclose(graph_mask, mask[0].numpy(), atol=2e-5)
            np.testing.assert_allclose(graph_coefficients, torch.view_as_real(coefficients[0]).reshape(30, -1).numpy(),
                                       atol=2e-5, rtol=1e-4)
            self.assertGreater(mask.std(), 0.05, "the gains vary, so the comparison means something")

    def test_quantised_graph_stays_near_the_float_graph(self):
        log_power, complex_features = feature_hops(20, seed=6)
        model = self._export(random_network(SMALL, 0))
        float_mask, float_coefficients = run_graph_hops(model, log_power, complex_features)
        quantised, rewritten = quantize.quantise(model, min_weights=64)
        self.assertGreater(len(rewritten), 5)
        self.assertNotIn("gain_out", rewritten, "the gain layer stays in float")
        self.assertIn("MatMulInteger", {n.op_type for n in quantised.graph.node})
        mask, coefficients = run_graph_hops(quantised, log_power, complex_features)
        np.testing.assert_allclose(mask, float_mask, atol=0.03)
        np.testing.assert_allclose(coefficients, float_coefficients, atol=0.03 * np.abs(float_coefficients).max())

    def test_activation_quantises_as_the_operator_definition_states(self):
        # The examples of ONNX's DynamicQuantizeLinear: mixed signs, all positive, all negative.
        cases = [([0, 2, -3, -2.5, 1.34, 0.5], 5 / 255, 153, [153, 255, 0, 26, 221, 179]),
                 ([1, 2.1, 1.3, 2.5, 3.34, 4.0, 1.5, 2.6, 3.9, 4.0, 3.0, 2.345], 4 / 255, 0,
                  [64, 134, 83, 159, 213, 255, 96, 166, 249, 255, 191, 149]),
                 ([-1.0, -2.1, -1.3, -2.5, -3.34, -4.0], 4 / 255, 255, [191, 121, 172, 96, 42, 0])]
        for x, scale, zero, want in cases:
            q, got_scale, got_zero = onnx_eval.dynamic_quantize(np.array(x, np.float32))
            np.testing.assert_array_equal(q, want)
            self.assertAlmostEqual(float(got_scale), scale, places=7)
            self.assertEqual(got_zero, zero)

    def test_weights_quantise_per_column_within_half_a_step(self):
        weight = np.random.default_rng(7).standard_normal((40, 6)) * np.array([1e-3, 0.1, 1, 10, 100, 0])
        q, scale = quantize.quantise_columns(weight)
        self.assertEqual(q.dtype, np.int8)
        np.testing.assert_array_equal(np.abs(q).max(0)[:5], quantize.WEIGHT_LIMIT)
        self.assertTrue(np.all(np.abs(q * scale - weight) <= scale / 2 + 1e-12))
        # Any two adjacent uint8 × weight products fit a signed 16-bit lane.
        self.assertLessEqual(2 * 255 * int(np.abs(q).max()), np.iinfo(np.int16).max)

    def test_shipped_processing_parameters(self):
        config = json.loads((EXPORT_DIR / "fpConfig.json").read_text())
        self.assertEqual(config["dfPreprocessingParams"]["rescaledCoeffParams"],
                         {"trainVolume": 2000.0, "initialBufferSize": 0, "maxBufferSize": 200,
                          "energyThreshold": 2.5e-5, "nCalculateSum": 100})
        self.assertEqual(config["dfPreprocessingParams"]["ndDf"], 150)
        self.assertEqual(config["dfPostprocessingParams"], {"numFreqs": 150, "dfOrder": 5})
        self.assertEqual(config["dfGeneralParams"], {"workingSampleRate": 32000, "workingFrameDuration": 30,
                                                     "step": 480})
        manifest = json.loads((EXPORT_DIR / "manifest.json").read_text())
        self.assertIs(manifest["frameProcessorConfig"]["isDeepFilterNet"], True)
        self.assertEqual(manifest["inferConfigs"][0]["engType"], "ONNX")


class ShippedModelTest(unittest.TestCase):
    """The committed graph, the one the container holds, on the repository's short samples."""

    SAMPLES = pathlib.Path(__file__).resolve().parents[2] / "samples"

    def test_committed_graph_is_the_export_of_the_committed_weights(self):
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "nc_model.onnx"
            export(load(EXPORT_DIR / "nc_model.pt"), path)
            self.assertEqual(path.read_bytes(), (EXPORT_DIR / "nc_model.onnx").read_bytes(),
                             "re-export the weights: python3 -m training.nc_model.export --weights "
                             "models/noise-cancellation/nc_model.pt")

    def _clean(self, name):
        """The sample and its cleaned form through the streaming pipeline, delay removed."""
        import soundfile as sf
        x, rate = sf.read(str(self.SAMPLES / name), dtype="float32")
        y = clean(onnx.load(str(EXPORT_DIR / "nc_model.onnx")), x, rate, stream_frame_ms=10)
        delay = stream.OUTPUT_DELAY[10] * rate // pipeline.RATE
        return x[:len(y) - delay], y[delay:]

    def test_noise_only_is_attenuated_and_clean_speech_kept(self):
        noise, cleaned = self._clean("noise.wav")
        self.assertGreaterEqual(noise_attenuation_db(noise, cleaned), 10.0)
        speech, cleaned = self._clean("clean.wav")
        self.assertGreaterEqual(speech_damage_db(speech, cleaned), 20.0)


if __name__ == "__main__":
    unittest.main()
