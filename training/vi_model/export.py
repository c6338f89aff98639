"""Writes the trained network and its configuration into the committed model folder.

    /usr/bin/python3 -m training.vi_model.export /var/cache/murmo-train/vi/s256/last.pt

Writes trv.thw (native weight file), fpConfig.json (keeping the speech
detector's part) and manifest.json, from which the build packs the
voice-isolation container, and expected_steps.json:
the outputs of the first steps on fixed features, which the engine's own Mini
GRU must reproduce from trv.thw.
"""
import argparse
import json
import pathlib

import numpy as np
import torch

from .clean import MODEL_DIR
from .fp_config import fp_config, manifest
from .network import MiniGru
from .weight_file import write_records


CHECK_STEPS = 3


def check_features(step, count=600):
    """Fixed features for the cross-check: sin(0.37 i + 1.3 step), i = 0 .. count - 1."""
    return np.sin(0.37 * np.arange(count) + 1.3 * step).astype(np.float32)


def expected_steps(model):
    features = torch.from_numpy(np.stack([check_features(k, model.features) for k in range(CHECK_STEPS)]))
    with torch.no_grad():
        outputs, _ = model(features[None])
    return {"features": "sin(0.37 i + 1.3 step)", "outputs": outputs[0].numpy().astype(float).tolist()}


def export(checkpoint, folder=MODEL_DIR):
    state = torch.load(checkpoint, map_location="cpu")
    size = state["model"]["gate.weight"].shape[0]
    model = MiniGru(size)
    model.load_state_dict(state["model"])
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "trv.thw").write_bytes(write_records(model.weight_records()))
    norm = state["normalisation"]
    # The speech detector keeps its own normalisation (training.csd_model.export writes it).
    csd = json.loads((folder / "fpConfig.json").read_text())["csdConfig"]["normalizationParams"]
    config = fp_config(norm["weight_MU"], norm["weight_SD"], csd["weight_MU"], csd["weight_SD"])
    (folder / "fpConfig.json").write_text(json.dumps(config, indent=1) + "\n")
    (folder / "manifest.json").write_text(json.dumps(manifest(), indent=1) + "\n")
    (folder / "expected_steps.json").write_text(json.dumps(expected_steps(model)) + "\n")
    return model


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("checkpoint")
    parser.add_argument("--out", default=str(MODEL_DIR))
    args = parser.parse_args()
    export(args.checkpoint, args.out)


if __name__ == "__main__":
    main()
