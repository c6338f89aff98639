"""python3 -m training.corpus [--cache DIR]: builds the corpus and prints hours per split."""
import argparse

from .build import build
from .index import DEFAULT_CACHE, summary


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cache", default=DEFAULT_CACHE, help="corpus cache folder (%(default)s)")
    args = parser.parse_args()
    print(summary(build(args.cache)))


main()
