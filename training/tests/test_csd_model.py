"""Speech detector: its inputs as the engine computes them, the layer-norm GRU and its weight file, labels,
and its export next to the cleaner it was trained for."""
import json
import pathlib
import shutil
import tempfile
import unittest

import numpy as np
import torch

from training.csd_model import data, export, features
from training.csd_model.detect import LayerNormGruStep
from training.csd_model.network import LayerNormGru, layer_norm, weight_file
from training.vi_model import pipeline
from training.vi_model.weight_file import read_records


class FeaturesTest(unittest.TestCase):
    def test_ninety_bands_cover_the_filtered_bins_once(self):
        m = features.band_matrix()
        self.assertEqual(m.shape, (90, 480))
        np.testing.assert_array_equal(m.sum(axis=0), 1)

    def test_residual_of_an_all_removing_mask_is_the_input(self):
        """Gains 0 leave the residual mask at 1 on every filtered bin: the overlap-added residual of a signal
        without content at the Nyquist bin is the signal, and the classifier at hop k reads samples
        (k - 2) * STEP .. k * STEP."""
        t = np.arange(20 * pipeline.STEP)
        x = (1000 * np.sin(0.3 * t) + 700 * np.sin(1.1 * t + 1) + 300 * np.sin(2.2 * t)).astype(np.float32)
        spectrum = np.fft.rfft(pipeline.frames(x) * pipeline.vorbis_window())
        frames = features.residual_frames(spectrum, features.residual_masks(np.zeros((len(spectrum), 150))))
        padded = np.concatenate([np.zeros(pipeline.STEP, np.float32), x])
        for k in (1, 2, 7, len(spectrum) - 1):
            np.testing.assert_allclose(frames[k - 1], padded[(k - 1) * pipeline.STEP:(k + 1) * pipeline.STEP],
                                       atol=1.0, err_msg=str(k))

    def test_torch_copy_matches_the_numpy_reference(self):
        rng = np.random.default_rng(4)
        x = (rng.standard_normal(12_000) * np.repeat(rng.uniform(10, 3000, 25), 480)).astype(np.float32)
        gains = rng.uniform(0, 1, (len(pipeline.frames(x)), 150)).astype(np.float32)
        mu, sd = rng.uniform(5, 15, 90).astype(np.float32), rng.uniform(1, 4, 90).astype(np.float32)
        expected = features.features(x, gains, mu, sd)
        residual = features.Residual(mu, sd)
        spectrum = torch.fft.rfft(torch.from_numpy(pipeline.frames(x) * pipeline.vorbis_window()))[None]
        frames = residual.frames(spectrum, torch.from_numpy(gains)[None])
        loudness = torch.from_numpy(features.loudness_gains(frames.numpy()))
        np.testing.assert_allclose(residual.features(frames, loudness)[0].numpy(), expected, atol=2e-3)

    def test_labels(self):
        """Voice where the main talker stands above the rest and within 30 dB of its active level."""
        n = 8 * pipeline.STEP
        tone = np.sin(np.arange(n) * 0.05).astype(np.float32) * 0.1   # mean square 0.005: -23 dBFS
        level = 10 * np.log10(0.005)
        cases = [("speech alone", tone, 0 * tone, 1),
                 ("silence", 0 * tone, 0 * tone, 0),
                 ("noise alone", 0 * tone, tone, 0),
                 ("speech 1 dB above the noise", tone, tone * 10 ** (-1 / 20), 1),
                 ("speech 1 dB under the noise", tone, tone * 10 ** (1 / 20), 0),
                 ("speech 35 dB under its level", tone * 10 ** (-35 / 20), 0 * tone, 0)]
        for name, speech, rest, expected in cases:
            with self.subTest(name):
                labels = features.labels(speech, rest, level)
                self.assertEqual(len(labels), n // pipeline.STEP - 1)
                np.testing.assert_array_equal(labels[2:], expected)


class NetworkTest(unittest.TestCase):
    def test_layer_norm_matches_a_double_precision_reference(self):
        u = torch.tensor([[1.0, 2.0, 4.0, -3.0]])
        gain, bias = torch.tensor([1.0, 0.5, 2.0, 1.0]), torch.tensor([0.0, 1.0, 0.0, -1.0])
        x = np.array([1.0, 2.0, 4.0, -3.0])
        expected = (x - x.mean()) / (np.sqrt(np.mean((x - x.mean()) ** 2)) + 1e-6) * gain.double().numpy() \
            + bias.double().numpy()
        np.testing.assert_allclose(layer_norm(u, gain, bias)[0].numpy(), expected, rtol=1e-6)

    def test_weight_file_runs_the_same_steps_in_the_engine_layout(self):
        """The written file read back and stepped as the engine does (rows = inputs) gives the torch outputs."""
        torch.manual_seed(5)
        model = LayerNormGru()
        with torch.no_grad():
            for p in model.norms.values():
                p.add_(0.2 * torch.randn_like(p))
        records = read_records(weight_file(model))
        self.assertEqual(records["Version"], "0.0.6")
        self.assertEqual([m.shape for m in records["WeightLinear"]], [(210, 120), (120, 120), (120, 120)])
        self.assertEqual([m.shape for m in records["WeightNonLinear"]],
                         [(210, 120), (120, 120), (120, 120), (120, 1)])
        self.assertEqual(records["WeightGRU_reset"].shape, (210, 120))
        x = torch.randn(1, 6, 90)
        with torch.no_grad():
            expected, _ = model(x)
        step = LayerNormGruStep(records)
        got = [step(f) for f in x[0].numpy()]
        np.testing.assert_allclose(got, expected[0, :, 0].numpy(), atol=1e-5)


class ExportTest(unittest.TestCase):
    def test_a_detector_goes_only_next_to_the_cleaner_it_was_trained_for(self):
        """The detector reads the cleaner's residual: a checkpoint trained on another cleaner is refused, one
        trained on the folder's own cleaner is written with its normalisation."""
        with tempfile.TemporaryDirectory() as tmp:
            folder = pathlib.Path(tmp) / "model"
            shutil.copytree(data.MODEL_DIR, folder)
            model = LayerNormGru()
            norm = {"weight_MU": [1.5] * 90, "weight_SD": [2.5] * 90}
            for cleaner_id, refused in [("another cleaner", True), (data.cleaner_id(folder), False)]:
                with self.subTest(refused=refused):
                    checkpoint = pathlib.Path(tmp) / "last.pt"
                    torch.save({"model": model.state_dict(), "normalisation": norm, "cleaner": "somewhere",
                                "cleaner_id": cleaner_id}, checkpoint)
                    if refused:
                        with self.assertRaises(SystemExit):
                            export.export(checkpoint, folder)
                        self.assertEqual((folder / "csd.thw").read_bytes(), (data.MODEL_DIR / "csd.thw").read_bytes())
                    else:
                        export.export(checkpoint, folder)
                        self.assertEqual((folder / "csd.thw").read_bytes(), weight_file(model))
                        config = json.loads((folder / "fpConfig.json").read_text())
                        self.assertEqual(config["csdConfig"]["normalizationParams"], norm)
                        self.assertEqual(data.cleaner_id(folder), cleaner_id)


if __name__ == "__main__":
    unittest.main()
