"""Train/validation split of speech by language, of noise by file (and by time), of rooms by room.

Every voice of a language goes to one side: the same volunteer may have
recorded several packages in their language, and the asterisk English and
Spanish prompts share one speaker, so those two languages stay together.

Noise: of each kind, whole files (in a fixed order drawn from their content
hash) are held out for validation until they hold 15 % of that kind's
duration; at least one file of every kind with two or more is held out. Of the
remaining files, those of a minute or more (ambience loops, music) give their
last 15 % to validation as well ("by-time"), shorter ones train whole. Key
presses and releases are split by key, rooms by room.
"""
import collections
import hashlib
import pathlib

VALIDATION_LANGUAGES = {"fr", "nl", "lt", "uk", "ro"}
VALIDATION_ROOMS = {"street2", "rakarrack-6", "rakarrack-8"}
NOISE_VALIDATION_PERCENT = 15
KEYBOARD_VALIDATION_PERCENT = 20
SPLIT_BY_TIME_SECONDS = 60.0


def _draw(text):
    """A fixed number in 0..99 drawn from text."""
    return int(hashlib.sha256(text.encode()).hexdigest()[:8], 16) % 100


def _kind(entry):
    return entry.get("noise_kind") or entry["category"].split("-")[0]


def _split_noise(entries):
    by_kind = collections.defaultdict(list)
    for entry in entries:
        by_kind[_kind(entry)].append(entry)
    for group in by_kind.values():
        group.sort(key=lambda e: hashlib.sha256(e["sha256"].encode()).hexdigest())
        total = sum(e["seconds"] for e in group)
        held = 0.0
        for number, entry in enumerate(group):
            if len(group) > 1 and number < len(group) - 1 and held < total * NOISE_VALIDATION_PERCENT / 100:
                entry["split"] = "validation"
                held += entry["seconds"]
            else:
                entry["split"] = "by-time" if entry["seconds"] >= SPLIT_BY_TIME_SECONDS else "train"


def assign_splits(entries):
    """Sets entry['split'] to 'train', 'validation' or (noise) 'by-time'."""
    noise = []
    for entry in entries:
        if entry["kind"] == "speech":
            entry["split"] = "validation" if entry["language"] in VALIDATION_LANGUAGES else "train"
        elif entry["kind"] == "room":
            entry["split"] = "validation" if entry["category"] in VALIDATION_ROOMS else "train"
        elif entry["category"] == "keyboard":
            key = pathlib.Path(entry["source"]).stem.split("-")[0]
            entry["split"] = "validation" if _draw(key) < KEYBOARD_VALIDATION_PERCENT else "train"
        elif not entry.get("dropped"):
            noise.append(entry)
        else:
            entry["split"] = "train"
    _split_noise(noise)


def time_range(entry, split):
    """(start, end) in seconds of the part of a noise entry that belongs to split, or None."""
    if entry["split"] == "by-time":
        cut = entry["seconds"] * (1 - NOISE_VALIDATION_PERCENT / 100)
        return (0.0, cut) if split == "train" else (cut, entry["seconds"])
    return (0.0, entry["seconds"]) if entry["split"] == split else None


def held_out(entry):
    """Whether a noise entry belongs to validation whole (no part of it trains)."""
    return entry["split"] == "validation"
