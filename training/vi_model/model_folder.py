"""The voice-isolation model folder's files that the cleaner's and the speech detector's exports both write.

Each export writes its network's weights and the outputs of its first steps
on fixed features (which the engine's copy of the network must reproduce),
then fpConfig.json and manifest.json with its own feature normalisation and
the folder's for the other network.
"""
import json
import pathlib

import numpy as np
import torch

from .fp_config import fp_config, manifest

CHECK_STEPS = 3


def check_features(step, count):
    """Fixed features for the cross-check: sin(0.37 i + 1.3 step), i = 0 .. count - 1."""
    return np.sin(0.37 * np.arange(count) + 1.3 * step).astype(np.float32)


def expected_steps(model):
    """The outputs of `model`'s first CHECK_STEPS steps on the fixed features, as written to the folder."""
    features = torch.from_numpy(np.stack([check_features(k, model.features) for k in range(CHECK_STEPS)]))
    with torch.no_grad():
        outputs, _ = model(features[None])
    return {"features": "sin(0.37 i + 1.3 step)", "outputs": outputs[0].numpy().astype(float).tolist()}


def write_config(folder, cleaner=None, detector=None):
    """Writes fpConfig.json and manifest.json into `folder`, with the normalisations given ({"weight_MU": ...,
    "weight_SD": ...}) and the folder's fpConfig.json's for the network not given."""
    folder = pathlib.Path(folder)
    current = json.loads((folder / "fpConfig.json").read_text())
    cleaner = cleaner or current["normalizationParams"]
    detector = detector or current["csdConfig"]["normalizationParams"]
    config = fp_config(cleaner["weight_MU"], cleaner["weight_SD"], detector["weight_MU"], detector["weight_SD"])
    (folder / "fpConfig.json").write_text(json.dumps(config, indent=1) + "\n")
    (folder / "manifest.json").write_text(json.dumps(manifest(), indent=1) + "\n")
