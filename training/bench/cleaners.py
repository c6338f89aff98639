"""Cleaner commands: the built-in baselines (speexdsp, webrtc, rnnoise) or any command template.

A template names its input and output WAV as {in} and {out}; if it also holds
{mode}, it runs once per mode with nc (noise cancellation) or vi (voice
isolation), otherwise its one output is scored against both targets. A cleaner
with a rate (RNNoise: 48 kHz) takes only that rate: at any other rate the bench
resamples its input to it and its output back.
"""
import dataclasses
import os
import pathlib
import shlex
import subprocess

from . import rnnoise

BASELINES_DIR = pathlib.Path(__file__).resolve().parent.parent / "baselines"
BUILD_DIR = BASELINES_DIR / "build"
BASELINES = {"speexdsp": "speex_clean", "webrtc": "webrtc_clean"}
MODES = ("nc", "vi")


@dataclasses.dataclass(frozen=True)
class Cleaner:
    name: str
    template: str
    rate: int = 0              # the only sample rate the command takes; 0: any

    @property
    def per_mode(self):
        return "{mode}" in self.template

    def command(self, input_wav, output_wav, mode):
        return self.template.format(**{"in": shlex.quote(str(input_wav)), "out": shlex.quote(str(output_wav)),
                                       "mode": mode})


def build_baselines():
    """Configures and builds the baseline tools (quietly, at most 4 jobs)."""
    subprocess.run(["cmake", "-S", str(BASELINES_DIR), "-B", str(BUILD_DIR), "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(BUILD_DIR), "-j", "4"], check=True, stdout=subprocess.DEVNULL)


def parse_cleaner(arg):
    """'speexdsp', 'webrtc', 'rnnoise' or 'NAME=TEMPLATE'."""
    if arg == "rnnoise":
        return Cleaner(arg, rnnoise.template(), rnnoise.RATE)
    if arg in BASELINES:
        tool = BUILD_DIR / BASELINES[arg]
        if not os.access(tool, os.X_OK):
            build_baselines()
        return Cleaner(arg, f"{shlex.quote(str(tool))} {{in}} {{out}}")
    name, sep, template = arg.partition("=")
    if not sep or "{in}" not in template or "{out}" not in template:
        raise ValueError(f"cleaner {arg!r}: expected speexdsp, webrtc, rnnoise or NAME='command {{in}} {{out}}'")
    return Cleaner(name, template)
