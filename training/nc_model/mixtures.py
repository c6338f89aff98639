"""Pre-drawn training mixtures in a memory-mapped cache.

Drawing a mixture costs tens of milliseconds; a fixed pool drawn once (in
several processes) keeps the training loop busy with the network only. The
mixtures come from the training split with the generator's augmentation and
measured rooms.

    /usr/bin/python3 -m training.nc_model.mixtures --count 8000 --jobs 2
"""
import argparse
import concurrent.futures
import json
import pathlib

import numpy as np

from ..corpus.index import DEFAULT_CACHE
from ..mixing import MixConfig
from ..mixing.throughput import training_generator

DEFAULT_DIR = pathlib.Path("/var/cache/murmo-train/nc2/mixtures")
SEED = 1214
SECONDS = 4.0


def _fill(folder, cache, first, stop):
    gen = training_generator(cache, MixConfig(seconds=SECONDS), SEED)
    n = gen.length
    noisy = np.lib.format.open_memmap(folder / "noisy.npy", mode="r+")
    target = np.lib.format.open_memmap(folder / "target.npy", mode="r+")
    bandwidth = []
    for i in range(first, stop):
        m = gen(i)
        noisy[i], target[i] = m.noisy[:n], m.target_nc[:n]
        bandwidth.append(m.bandwidth_hz)
    noisy.flush()
    target.flush()
    return first, bandwidth


def build(folder, cache, count, jobs):
    folder.mkdir(parents=True, exist_ok=True)
    n = int(round(SECONDS * MixConfig().fs))
    for name in ("noisy", "target"):
        np.lib.format.open_memmap(folder / f"{name}.npy", mode="w+", dtype=np.float16, shape=(count, n)).flush()
    bandwidth = np.zeros(count, np.float32)
    bounds = np.linspace(0, count, jobs + 1).astype(int)
    with concurrent.futures.ProcessPoolExecutor(jobs) as pool:
        for first, bw in pool.map(_fill, [folder] * jobs, [cache] * jobs, bounds[:-1], bounds[1:]):
            bandwidth[first:first + len(bw)] = bw
    np.save(folder / "bandwidth.npy", bandwidth)
    (folder / "done.json").write_text(json.dumps({"count": count, "seed": SEED, "seconds": SECONDS}))


class MixturePool:
    """The cached mixtures: noisy, target (noise-cancellation) and bandwidth, float32 on access."""

    def __init__(self, folder=DEFAULT_DIR):
        folder = pathlib.Path(folder)
        if not (folder / "done.json").exists():
            raise FileNotFoundError(f"{folder}: build it with python3 -m training.nc_model.mixtures")
        self.noisy = np.load(folder / "noisy.npy", mmap_mode="r")
        self.target = np.load(folder / "target.npy", mmap_mode="r")
        self.bandwidth = np.load(folder / "bandwidth.npy")

    def __len__(self):
        return len(self.bandwidth)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--count", type=int, default=8000)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--out", default=str(DEFAULT_DIR))
    parser.add_argument("--cache", default=DEFAULT_CACHE)
    args = parser.parse_args()
    build(pathlib.Path(args.out), args.cache, args.count, args.jobs)


if __name__ == "__main__":
    main()
