"""Runs a cleaner over the validation inputs, measuring its CPU time."""
import concurrent.futures
import os
import subprocess

import soundfile as sf

from .validation_set import write_wav


def cpu_seconds(command):
    """CPU seconds (user + system, with the command's children) of one shell command."""
    proc = subprocess.Popen(command, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    error = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if proc.returncode:
        raise RuntimeError(f"cleaner failed ({proc.returncode}): {command}\n{error}")
    return usage.ru_utime + usage.ru_stime


def convert(source, destination, rate_in, rate_out):
    """Writes the WAV source, resampled with resample_poly from rate_in to rate_out, as 16-bit destination."""
    write_wav(destination, sf.read(str(source), dtype="float32")[0], rate_out, rate_in)


def _run(cleaner, inputs, out_dir, mode, jobs):
    out_dir.mkdir(parents=True, exist_ok=True)
    commands = [cleaner.command(path, out_dir / path.name, mode) for path in inputs]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return sum(pool.map(cpu_seconds, commands))


def run_cleaner(cleaner, inputs, out_dir, mode, jobs, rate):
    """Cleans every input WAV (at rate) into out_dir at rate; returns the cleaner's total CPU seconds.

    A cleaner that takes only its own rate cleans the inputs resampled to that rate, in a folder next to
    out_dir, and its outputs are resampled back to rate."""
    if cleaner.rate in (0, rate):
        return _run(cleaner, inputs, out_dir, mode, jobs)
    native = out_dir.with_name(f"{out_dir.name}-{cleaner.rate}")
    (native / "in").mkdir(parents=True, exist_ok=True)
    out_dir.mkdir(parents=True, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        list(pool.map(lambda p: convert(p, native / "in" / p.name, rate, cleaner.rate), inputs))
        cpu = _run(cleaner, [native / "in" / p.name for p in inputs], native / "out", mode, jobs)
        list(pool.map(lambda p: convert(native / "out" / p.name, out_dir / p.name, cleaner.rate, rate), inputs))
    return cpu
