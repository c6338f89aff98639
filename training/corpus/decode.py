"""Decoding packaged audio to 32 kHz mono."""
import subprocess
import tempfile

import numpy as np
import soundfile as sf

RATE = 32000
HEADROOM_DB = -3.0  # some Vorbis decodes overshoot full scale by 1-2 dB


def _input_args(path, input_format):
    return (["-f", input_format] if input_format else []) + ["-i", str(path)]


def decode_float_batch(inputs, rate=RATE):
    """Float samples at `rate` (32 kHz) mono for each (path, input_format), before any gain.

    One ffmpeg run decodes the whole batch (its start-up dominates short
    clips); the float output keeps overshoots beyond full scale.
    """
    with tempfile.TemporaryDirectory() as tmp:
        cmd = ["ffmpeg", "-nostdin", "-v", "error"]
        for path, input_format in inputs:
            cmd += _input_args(path, input_format)
        outs = []
        for i in range(len(inputs)):
            outs.append(f"{tmp}/{i}.wav")
            cmd += ["-map", f"{i}:a:0", "-ac", "1",
                    "-af", f"aresample={rate}:resampler=soxr:precision=28",
                    "-c:a", "pcm_f32le", outs[-1]]
        subprocess.run(cmd, check=True, capture_output=True)
        return [sf.read(out, dtype="float32")[0] for out in outs]


def decode_float(path, input_format="", rate=RATE):
    return decode_float_batch([(path, input_format)], rate)[0]


def write_pcm16(path, x):
    """Writes x with the headroom gain as 16-bit PCM."""
    y = np.clip(x * 10 ** (HEADROOM_DB / 20), -1.0, 32767 / 32768)
    sf.write(str(path), y, RATE, subtype="PCM_16")
