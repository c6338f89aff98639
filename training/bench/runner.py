"""Runs a cleaner over the validation inputs, measuring its CPU time."""
import concurrent.futures
import os
import subprocess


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


def run_cleaner(cleaner, inputs, out_dir, mode, jobs):
    """Cleans every input WAV into out_dir; returns total CPU seconds."""
    out_dir.mkdir(parents=True, exist_ok=True)
    commands = [cleaner.command(path, out_dir / path.name, mode) for path in inputs]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return sum(pool.map(cpu_seconds, commands))
