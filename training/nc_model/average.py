"""Averages the parameters of two weights files of one network configuration.

    /usr/bin/python3 -m training.nc_model.average A.pt B.pt --share 0.5 --out C.pt

A run fine-tuned from A ends at B in the same basin; the weights between them
trade what B gained (here: noise removed where nobody talks) against what A
kept (speech untouched), and --share is how far towards B to go.
"""
import argparse

import torch


def lerp_parameters(first, second, share):
    """The state dict `share` of the way from first to second (other than floating-point values: first's).
    Raises ValueError when the two hold different parameters."""
    if first.keys() != second.keys() or any(first[k].shape != second[k].shape for k in first):
        raise ValueError("the two weights files hold different parameters")
    return {name: torch.lerp(value, second[name], share) if value.is_floating_point() else value
            for name, value in first.items()}


def average(first, second, share):
    if first["config"] != second["config"]:
        raise ValueError("the two weights files hold different network configurations")
    return {"config": first["config"], "model": lerp_parameters(first["model"], second["model"], share)}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("first")
    parser.add_argument("second")
    parser.add_argument("--share", type=float, default=0.5, help="weight of the second file (%(default)s)")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    torch.save(average(torch.load(args.first, map_location="cpu"), torch.load(args.second, map_location="cpu"),
                       args.share), args.out)


if __name__ == "__main__":
    main()
