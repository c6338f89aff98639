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
    """Markdown lines: hours kept per kind and split, hours dropped per reason."""
    kept = collections.Counter()
    dropped = collections.Counter()
    speakers = collections.defaultdict(set)
    for e in index["entries"]:
        hours = e["seconds"] / 3600
        if e["dropped"]:
            dropped[(e["kind"], e["dropped"])] += hours
        elif e["kind"] == "speech":
            kept[("speech", e["split"])] += hours
            speakers[e["split"]].add(e["speaker"])
        elif e["category"] == "keyboard":
            kept[("keyboard", "all")] += hours
        else:
            for split in ("train", "validation"):
                part = time_range(e, split)
                kept[("noise", split)] += (part[1] - part[0]) / 3600 if part else 0.0
    lines = ["| kind | split | hours | voices |", "|---|---|---:|---:|"]
    for (kind, split), hours in sorted(kept.items()):
        voices = len(speakers[split]) if kind == "speech" else ""
        lines.append(f"| {kind} | {split} | {hours:.2f} | {voices} |")
    for (kind, reason), hours in sorted(dropped.items()):
        lines.append(f"| {kind} | dropped: {reason} | {hours:.2f} | |")
    return "\n".join(lines)
