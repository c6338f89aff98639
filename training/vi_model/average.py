"""Averages the weights of two voice-isolation cleaners trained with one feature normalisation.

    /usr/bin/python3 -m training.vi_model.average FIRST SECOND --share 0.5 --out C.pt

FIRST and SECOND are training checkpoints or model folders (trv.thw with the
normalisation of their fpConfig.json). A run fine-tuned from FIRST ends at
SECOND in the same basin; the weights between them trade what SECOND gained
against what FIRST kept, and --share is how far towards SECOND to go. The
result is a checkpoint that `training.vi_model.export` writes out.
"""
import argparse
import pathlib

import torch

from ..nc_model.average import lerp_parameters
from .train import normalisation_of, weights_of


def _load(path):
    """(state dict, normalisation) of a checkpoint or a model folder. Raises ValueError for a checkpoint that
    does not hold its normalisation (from before checkpoints kept it): the average could not be exported."""
    path = pathlib.Path(path)
    weights = weights_of(path) if path.is_dir() else torch.load(path, map_location="cpu")["model"]
    norm = normalisation_of(path)
    if norm is None:
        raise ValueError(f"{path}: the checkpoint does not hold the feature normalisation it was trained with")
    return weights, norm


def average(first, second, share):
    """The checkpoint `share` of the way from first to second. Raises ValueError when either lacks its
    normalisation, the two normalisations differ or the two hold different parameters."""
    (a, norm_a), (b, norm_b) = _load(first), _load(second)
    if norm_a != norm_b:
        raise ValueError("the two cleaners were trained with different feature normalisations")
    return {"model": lerp_parameters(a, b, share), "normalisation": norm_a}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("first")
    parser.add_argument("second")
    parser.add_argument("--share", type=float, default=0.5, help="weight of the second cleaner (%(default)s)")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        averaged = average(args.first, args.second, args.share)
    except ValueError as error:
        parser.error(str(error))
    torch.save(averaged, args.out)


if __name__ == "__main__":
    main()
