"""python3 -m training.mixing.throughput [--jobs 4] [--count 400]: hours of mixtures drawn per hour.

Draws --count training mixtures (the default MixConfig, training split, with
measured rooms) in --jobs processes, one thread each, and prints how many hours
of mixtures that is per hour of wall time and per CPU hour, and the setup time
of a generator. The machine's load average is printed with it: other work
shares the cores.
"""
import argparse
import concurrent.futures
import os
import time

from ..corpus.index import DEFAULT_CACHE, load_index
from . import KeyboardSamples, MixConfig, MixtureGenerator, NoisePool, RoomPool, SpeechPool


def training_generator(cache=DEFAULT_CACHE, config=MixConfig(), seed=1):
    index = load_index(cache)
    return MixtureGenerator(SpeechPool.from_index(index, "train"), NoisePool.from_index(index, "train"),
                            KeyboardSamples.from_index(index, "train"), config, seed,
                            RoomPool.from_index(index, "train"))


def _draw(args):
    cache, first, count = args
    start = time.process_time()
    gen = training_generator(cache)
    setup = time.process_time() - start
    for index in range(first, first + count):
        gen(index)
    return setup, time.process_time() - start - setup


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--count", type=int, default=400, help="mixtures in all (%(default)s)")
    parser.add_argument("--cache", default=DEFAULT_CACHE)
    args = parser.parse_args()
    os.environ["OPENBLAS_NUM_THREADS"] = "1"
    share = args.count // args.jobs
    wall = time.time()
    with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
        done = list(pool.map(_draw, [(args.cache, k * share, share) for k in range(args.jobs)]))
    wall = time.time() - wall
    hours = args.jobs * share * MixConfig().seconds / 3600
    cpu = sum(c for _, c in done)
    print(f"{args.jobs * share} mixtures of {MixConfig().seconds:g} s ({hours:.2f} h) in {args.jobs} processes: "
          f"{hours / (wall / 3600):.0f} h per wall hour, {hours / (cpu / 3600):.0f} h per CPU hour; "
          f"generator setup {max(s for s, _ in done):.1f} CPU s; "
          f"nproc {os.cpu_count()}, load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
