"""The committed checkpoints the training recipes start from."""
import json
import pathlib
import re
import unittest

import torch

from training.csd_model.network import LayerNormGru
from training.nc_model.model import NETWORKS, from_weights
from training.vi_model.network import MiniGru
from training.vi_model.train import normalisation_of, weights_of

ROOT = pathlib.Path(__file__).resolve().parents[2]
RECIPES = [ROOT / "training" / "nc_model" / "recipe.sh", ROOT / "training" / "vi_model" / "recipe.sh"]
COMMITTED_PATH = re.compile(r"\b(?:training|models)/[\w./-]+")


class RecipeStartingPointsTest(unittest.TestCase):
    def test_every_path_a_recipe_names_exists(self):
        for recipe in RECIPES:
            for path in COMMITTED_PATH.findall(recipe.read_text()):
                with self.subTest(recipe=recipe.parent.name, path=path):
                    self.assertTrue((ROOT / path.rstrip(".")).exists())

    def test_noise_cancellation_start_is_the_wide_network(self):
        net = from_weights(torch.load(ROOT / "training/nc_model/runs/wide-level.pt"))
        self.assertEqual(net.config, NETWORKS["wide"])

    def test_voice_isolation_cleaner_start_keeps_the_shipped_normalisation(self):
        start = ROOT / "training/vi_model/runs/m128a"
        cleaner = MiniGru(128)
        cleaner.load_state_dict(weights_of(start))
        shipped = json.loads((ROOT / "models/voice-isolation/fpConfig.json").read_text())["normalizationParams"]
        self.assertEqual(normalisation_of(start), shipped)

    def test_speech_detector_start_loads(self):
        LayerNormGru().load_state_dict(torch.load(ROOT / "training/csd_model/runs/csd-m128a.pt")["model"])


if __name__ == "__main__":
    unittest.main()
