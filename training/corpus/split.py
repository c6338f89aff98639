"""Train/validation split of speech by language, and of noise by file.

Every voice of a language goes to one side: the same volunteer may have
recorded several packages in their language, and the asterisk English and
Spanish prompts share one speaker, so those two languages stay together.
"""
import hashlib

VALIDATION_LANGUAGES = {"fr", "nl", "lt", "uk", "ro"}
NOISE_VALIDATION_PERCENT = 15


def _noise_split(entry):
    digest = int(hashlib.sha256(entry["sha256"].encode()).hexdigest()[:8], 16)
    return "validation" if digest % 100 < NOISE_VALIDATION_PERCENT else "train"


def assign_splits(entries):
    """Sets entry['split'] to 'train' or 'validation'; keyboard samples serve both."""
    for entry in entries:
        if entry["category"] == "keyboard":
            entry["split"] = "all"
        elif entry["kind"] == "speech":
            entry["split"] = "validation" if entry["language"] in VALIDATION_LANGUAGES else "train"
        else:
            entry["split"] = _noise_split(entry)
