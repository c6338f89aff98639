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

import torch

from .clean import MODEL_DIR
from .model_folder import expected_steps, write_config
from .network import MiniGru
from .weight_file import write_records


def export(checkpoint, folder=MODEL_DIR):
    state = torch.load(checkpoint, map_location="cpu")
    size = state["model"]["gate.weight"].shape[0]
    model = MiniGru(size)
    model.load_state_dict(state["model"])
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "trv.thw").write_bytes(write_records(model.weight_records()))
    # The speech detector keeps its own normalisation (training.csd_model.export writes it).
    write_config(folder, cleaner=state["normalisation"])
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
