"""Cleans a WAV file with the noise-cancellation pipeline in Python.

    /usr/bin/python3 -m training.nc_model.enhance IN.wav OUT.wav [--weights W] [--stream-frame-ms 10]
    /usr/bin/python3 -m training.nc_model.enhance IN_DIR OUT_DIR     # every *.wav, one process

Without --stream-frame-ms the whole file runs through the batched pipeline and
the output is aligned with the input (no delay). With it, a 32 kHz file runs
hop by hop exactly as the C++ processor does with stream frames of that
duration, delay included: the reference output of the parity check. Other
rates are converted to 32 kHz and back with a polyphase filter.
"""
import argparse
import math
import pathlib

import numpy as np
import soundfile as sf
import torch
from scipy.signal import resample_poly

from . import pipeline, stream
from .export import EXPORT_DIR, load

DEFAULT_WEIGHTS = EXPORT_DIR / "nc_model.pt"


def resample(x, rate_in, rate_out):
    if rate_in == rate_out:
        return x.astype(np.float32)
    g = math.gcd(rate_in, rate_out)
    return resample_poly(x, rate_out // g, rate_in // g).astype(np.float32)


def clean(net, x, rate, stream_frame_ms=None):
    """Float samples in full scale 1.0 at any rate → cleaned samples, same length.

    With stream_frame_ms, `net` may also be the network's one-hop graph (an ONNX model)."""
    work = resample(x, rate, pipeline.RATE) * 32768.0
    if stream_frame_ms is None:
        n = math.ceil(len(work) / pipeline.HOP) * pipeline.HOP + pipeline.HOP
        padded = torch.from_numpy(np.pad(work, (0, n - len(work))))[None]
        with torch.no_grad():
            y = pipeline.run(net, padded)[0, :len(work)].numpy()
    else:
        y = stream.process(net, work, stream_frame_ms)
    return resample(y / 32768.0, pipeline.RATE, rate)[:len(x)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--weights", default=str(DEFAULT_WEIGHTS))
    parser.add_argument("--stream-frame-ms", type=int, choices=sorted(stream.OUTPUT_DELAY))
    args = parser.parse_args()
    torch.set_num_threads(1)
    net = load(args.weights)
    source, target = pathlib.Path(args.input), pathlib.Path(args.output)
    if source.is_dir():
        target.mkdir(parents=True, exist_ok=True)
        pairs = [(p, target / p.name) for p in sorted(source.glob("*.wav"))]
    else:
        pairs = [(source, target)]
    for path_in, path_out in pairs:
        x, rate = sf.read(str(path_in), dtype="float32")
        if x.ndim > 1:
            x = x.mean(1)
        y = clean(net, x, rate, args.stream_frame_ms)
        sf.write(str(path_out), np.clip(y, -1.0, 32767 / 32768), rate, subtype="PCM_16")


if __name__ == "__main__":
    main()
