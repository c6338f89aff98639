"""Writes the parity fixture: an excerpt of samples/noisy.wav at 32 kHz and the streaming pipeline's output.

    /usr/bin/python3 -m training.nc_model.parity_fixture OUT_DIR [--graph G]

The build runs this from the committed one-hop graph, the one the container
holds (tests/nc_model). Both files are raw little-endian float32 in 16-bit
scale: noisy_32k.f32, the excerpt truncated to whole 16-bit values, and
cleaned_32k.f32, what `stream.py` gives for it with the graph evaluated in
numpy (`onnx_eval.py`, int8 products included), 10 ms stream frames at level
100, delay included. The engine's DfProcessor with the noise-cancellation
container must give the same samples.
"""
import argparse
import pathlib

import numpy as np
import onnx
import soundfile as sf

from . import pipeline, stream
from .enhance import resample
from .export import EXPORT_DIR

SECONDS = 1.5
FRAME_MS = 10
SAMPLES = pathlib.Path(__file__).resolve().parents[2] / "samples"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out_dir")
    parser.add_argument("--graph", default=str(EXPORT_DIR / "nc_model.onnx"))
    args = parser.parse_args()
    x, rate = sf.read(str(SAMPLES / "noisy.wav"), dtype="float32")
    x = resample(x, rate, pipeline.RATE)[:int(SECONDS * pipeline.RATE)] * 32768.0
    x = np.trunc(np.clip(x, -32768, 32767)).astype(np.float32)
    y = stream.process(onnx.load(args.graph), x, FRAME_MS)
    out = pathlib.Path(args.out_dir)
    out.mkdir(parents=True, exist_ok=True)
    x.astype("<f4").tofile(out / "noisy_32k.f32")
    y.astype("<f4").tofile(out / "cleaned_32k.f32")


if __name__ == "__main__":
    main()
