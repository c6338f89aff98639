"""Exports the trained network as a one-hop ONNX graph, and the processing parameters.

    /usr/bin/python3 -m training.nc_model.export [--weights /var/cache/murmo-train/nc2/final.pt] [--float]

Writes models/noise-cancellation/nc_model.onnx, the weights nc_model.pt (for the
Python pipeline) and fpConfig.json. The graph (`graph.py`) has the inputs, by
position: log power [1, 481], complex features [1, 300], then the states; its
outputs: gain mask [1, 481], deep-filter coefficients [1, 1500], then the next
states at the same positions as their inputs. Its large matrix products but
the gain layer's are quantised to int8 (`quantize.py`); --float leaves them
all in float. The build makes the container and the parity fixture from the
graph written here; re-exporting the committed weights gives the same file:

    /usr/bin/python3 -m training.nc_model.export --weights models/noise-cancellation/nc_model.pt
"""
import argparse
import pathlib

import onnx
import torch

from . import graph, quantize
from .model import from_weights, weights as network_weights
from .pipeline import PipelineConfig

EXPORT_DIR = pathlib.Path(__file__).resolve().parents[2] / "models" / "noise-cancellation"


def export(net, onnx_path, int8=True):
    model = graph.build(net.eval())
    onnx.save(quantize.quantise(model)[0] if int8 else model, str(onnx_path))


def load(weights):
    return from_weights(torch.load(weights, map_location="cpu")).eval()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--weights", default="/var/cache/murmo-train/nc2/final.pt")
    parser.add_argument("--out", default=str(EXPORT_DIR))
    parser.add_argument("--float", dest="int8", action="store_false", help="leave every product in float")
    args = parser.parse_args()
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    net = load(args.weights)
    export(net, out / "nc_model.onnx", args.int8)
    torch.save(network_weights(net), out / "nc_model.pt")
    (out / "fpConfig.json").write_text(PipelineConfig().fp_config_json())


if __name__ == "__main__":
    main()
