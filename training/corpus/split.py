"""Train/validation split of speech by language, and of noise by file or by time.

Every voice of a language goes to one side: the same volunteer may have
recorded several packages in their language, and the asterisk English and
Spanish prompts share one speaker, so those two languages stay together.

Noise files of a minute or more (ambience loops, music) give their last 15 %
to validation and the rest to training, so every kind of noise is in both;
shorter files go whole to one side.
"""
import hashlib

VALIDATION_LANGUAGES = {"fr", "nl", "lt", "uk", "ro"}
NOISE_VALIDATION_PERCENT = 15
SPLIT_BY_TIME_SECONDS = 60.0


def _noise_split(entry):
    digest = int(hashlib.sha256(entry["sha256"].encode()).hexdigest()[:8], 16)
    return "validation" if digest % 100 < NOISE_VALIDATION_PERCENT else "train"


def assign_splits(entries):
    """Sets entry['split'] to 'train', 'validation', 'by-time' or (keyboard samples) 'all'."""
    for entry in entries:
        if entry["category"] == "keyboard":
            entry["split"] = "all"
        elif entry["kind"] == "speech":
            entry["split"] = "validation" if entry["language"] in VALIDATION_LANGUAGES else "train"
        elif entry["seconds"] >= SPLIT_BY_TIME_SECONDS:
            entry["split"] = "by-time"
        else:
            entry["split"] = _noise_split(entry)


def time_range(entry, split):
    """(start, end) in seconds of the part of a noise entry that belongs to split, or None."""
    if entry["split"] == "by-time":
        cut = entry["seconds"] * (1 - NOISE_VALIDATION_PERCENT / 100)
        return (0.0, cut) if split == "train" else (cut, entry["seconds"])
    return (0.0, entry["seconds"]) if entry["split"] == split else None
