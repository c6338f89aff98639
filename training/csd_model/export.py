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

import torch

from ..vi_model.clean import MODEL_DIR
from ..vi_model.model_folder import expected_steps, write_config
from . import data
from .network import LayerNormGru, weight_file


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
    # The cleaner keeps its own normalisation (training.vi_model.export writes it).
    write_config(folder, detector=state["normalisation"])
    return model


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("checkpoint")
    parser.add_argument("--out", default=str(MODEL_DIR))
    args = parser.parse_args()
    export(args.checkpoint, args.out)


if __name__ == "__main__":
    main()
