"""Writes the trained detector into the voice-isolation model folder.

    /usr/bin/python3 -m training.csd_model.export /var/cache/murmo-train/csd/csd120/last.pt

Writes csd.thw (native weight file), csd_expected_steps.json (the outputs of
the first steps on fixed features, which the engine's layer-norm GRU must
reproduce from csd.thw), and fpConfig.json and manifest.json with the
detector turned on and its normalisation, keeping the cleaner's own. A
checkpoint trained on another cleaner than the folder's is refused.
"""
import argparse
import json
import pathlib

import numpy as np
import torch

from ..vi_model.clean import MODEL_DIR
from ..vi_model.fp_config import fp_config, manifest
from . import data
from .network import LayerNormGru, weight_file

CHECK_STEPS = 3


def check_features(step, count):
    """Fixed features for the cross-check: sin(0.37 i + 1.3 step), i = 0 .. count - 1."""
    return np.sin(0.37 * np.arange(count) + 1.3 * step).astype(np.float32)


def expected_steps(model):
    features = torch.from_numpy(np.stack([check_features(k, model.features) for k in range(CHECK_STEPS)]))
    with torch.no_grad():
        outputs, _ = model(features[None])
    return {"features": "sin(0.37 i + 1.3 step)", "outputs": outputs[0].numpy().astype(float).tolist()}


def export(checkpoint, folder=MODEL_DIR):
    state = torch.load(checkpoint, map_location="cpu")
    model = LayerNormGru()
    model.load_state_dict(state["model"])
    folder = pathlib.Path(folder)
    if state.get("cleaner_id", data.cleaner_id(folder)) != data.cleaner_id(folder):
        raise SystemExit(f"{checkpoint} was trained on the residual of another cleaner ({state['cleaner']}) "
                         f"than the one in {folder}")
    (folder / "csd.thw").write_bytes(weight_file(model))
    (folder / "csd_expected_steps.json").write_text(json.dumps(expected_steps(model)) + "\n")
    cleaner = json.loads((folder / "fpConfig.json").read_text())["normalizationParams"]
    csd = state["normalisation"]
    config = fp_config(cleaner["weight_MU"], cleaner["weight_SD"], csd["weight_MU"], csd["weight_SD"])
    (folder / "fpConfig.json").write_text(json.dumps(config, indent=1) + "\n")
    (folder / "manifest.json").write_text(json.dumps(manifest(), indent=1) + "\n")
    return model


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("checkpoint")
    parser.add_argument("--out", default=str(MODEL_DIR))
    args = parser.parse_args()
    export(args.checkpoint, args.out)


if __name__ == "__main__":
    main()
