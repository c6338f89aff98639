"""Reading the corpus index and summarising it."""
import collections
import json
import os
import pathlib

from .split import time_range

DEFAULT_CACHE = os.environ.get("MURMO_CORPUS", "/var/cache/murmo-corpus")


def load_index(cache=DEFAULT_CACHE):
    """The index with absolute WAV paths."""
    cache = pathlib.Path(cache)
    path = cache / "index.json"
    if not path.exists():
        raise FileNotFoundError(f"{path} missing: build the corpus with python3 -m training.corpus")
    index = json.loads(path.read_text())
    for entry in index["entries"]:
        entry["wav"] = str(cache / entry["wav"])
    return index


def summary(index):
    """Markdown lines: hours kept per kind and split (voices, rooms), noise hours per kind and split
    (held out whole, and all validation), hours dropped per reason."""
    kept = collections.Counter()
    dropped = collections.Counter()
    voices = collections.defaultdict(set)
    noise = collections.Counter()
    for e in index["entries"]:
        hours = e["seconds"] / 3600
        if e["dropped"]:
            dropped[(e["kind"], e["dropped"])] += hours
        elif e["kind"] in ("speech", "room"):
            kept[(e["kind"], e["split"])] += hours
            voices[(e["kind"], e["split"])].add(e["speaker"] or e["category"])
        elif e["category"] == "keyboard":
            kept[("keyboard", e["split"])] += hours
        else:
            for split in ("train", "validation"):
                part = time_range(e, split)
                share = (part[1] - part[0]) / 3600 if part else 0.0
                kept[("noise", split)] += share
                noise[(e.get("noise_kind", ""), split)] += share
            noise[(e.get("noise_kind", ""), "held out")] += hours if e["split"] == "validation" else 0.0
    lines = ["| kind | split | hours | voices or rooms |", "|---|---|---:|---:|"]
    for (kind, split), hours in sorted(kept.items()):
        count = len(voices[(kind, split)]) if kind in ("speech", "room") else ""
        lines.append(f"| {kind} | {split} | {hours:.2f} | {count} |")
    for (kind, reason), hours in sorted(dropped.items()):
        lines.append(f"| {kind} | dropped: {reason} | {hours:.2f} | |")
    lines += ["", "| noise kind | train h | validation h | held out whole h |", "|---|---:|---:|---:|"]
    for kind in sorted({k for k, _ in noise}):
        lines.append(f"| {kind} | {noise[(kind, 'train')]:.2f} | {noise[(kind, 'validation')]:.2f} | "
                     f"{noise[(kind, 'held out')]:.2f} |")
    return "\n".join(lines)
