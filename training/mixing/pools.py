"""Speech, noise and keyboard material for mixtures, from the corpus index or from arrays."""
import collections
import dataclasses
import functools
import pathlib
import re

import numpy as np
import soundfile as sf

from ..corpus.split import held_out, time_range

RATE = 32000
LONG_FILE_SECONDS = 30.0  # longer files are read in excerpts, shorter ones kept in memory
# Words of a noise file's name that mark most of its power as low-frequency (rumble, engines, wind).
LOW_FREQUENCY_WORDS = {"wind", "windstorm", "engine", "engines", "train", "car", "cars", "traffic", "motorcycle",
                       "boat", "ship", "plane", "airplane", "jet", "rumble", "lavarumble", "furnace", "machine",
                       "machines", "hum", "fan", "drones", "mill", "truck", "road", "thunder"}
LOW_FREQUENCY_WEIGHT = 3.0   # such files are drawn this many times as often within their kind
KIND_WEIGHTS = {"traffic": 2.0}  # kinds drawn more often than the others


@dataclasses.dataclass(frozen=True)
class Clip:
    """A mono recording at the pool rate: a WAV path or an in-memory array.

    A clip may be a part of its source, from sample `start` on for `seconds`.
    """
    source: object
    seconds: float
    bandwidth_hz: float = 16000.0
    group: str = ""
    start: int = 0
    weight: float = 1.0   # relative chance of being drawn, per second of it


@functools.lru_cache(maxsize=4096)
def _read_whole(path):
    """Kept as 16-bit samples (as stored) to halve the memory of the cache."""
    return sf.read(path, dtype="int16")[0]


def read(clip, start=0, frames=None):
    """Samples [start, start+frames) of a clip (to its end if frames is None), never past its end."""
    in_memory = isinstance(clip.source, np.ndarray)
    length = len(clip.source) - clip.start if in_memory else int(round(clip.seconds * RATE))
    stop = length if frames is None else min(length, start + frames)
    first, last = clip.start + start, clip.start + max(stop, start)
    if in_memory:
        return clip.source[first:last].astype(np.float32)
    if clip.start + length <= LONG_FILE_SECONDS * RATE:
        return _read_whole(str(clip.source))[first:last].astype(np.float32) / 32768
    return sf.read(str(clip.source), start=first, stop=last, dtype="float32")[0]


class SpeechPool:
    """Clean speech clips grouped by voice."""

    def __init__(self, clips):
        self.by_speaker = collections.defaultdict(list)
        for clip in clips:
            self.by_speaker[clip.group].append(clip)
        self.speakers = sorted(self.by_speaker)
        if not self.speakers:
            raise ValueError("empty speech pool")
        # Voices with more material are drawn more often, less than in proportion.
        hours = np.array([sum(c.seconds for c in self.by_speaker[s]) for s in self.speakers])
        self.weights = np.sqrt(hours) / np.sqrt(hours).sum()

    def draw(self, rng, exclude=()):
        """A random voice, weighted by the square root of its amount of speech."""
        allowed = np.array([s not in exclude for s in self.speakers])
        weights = self.weights * allowed
        return self.speakers[rng.choice(len(self.speakers), p=weights / weights.sum())]

    @classmethod
    def from_index(cls, index, split, min_bandwidth_hz=0.0):
        """The split's clips, optionally only those reaching min_bandwidth_hz."""
        return cls(Clip(e["wav"], e["seconds"], e["bandwidth_hz"], e["speaker"])
                   for e in index["entries"]
                   if e["kind"] == "speech" and not e["dropped"] and e["split"] == split
                   and e["bandwidth_hz"] >= min_bandwidth_hz)


def low_frequency_name(path):
    """Whether a noise file's name marks it as mostly low-frequency."""
    words = re.split(r"[^a-z]+", pathlib.Path(path).stem.lower())
    return any(w in LOW_FREQUENCY_WORDS for w in words)


class NoisePool:
    """Noise recordings grouped by kind (stationary, babble, traffic, transient, music, ...), and the
    low-frequency ones (rumble, engines, wind) of every kind."""

    def __init__(self, clips, low_frequency=()):
        self.by_category = collections.defaultdict(list)
        for clip in clips:
            self.by_category[clip.group].append(clip)
        self.categories = sorted(self.by_category)
        self.low_frequency = list(low_frequency)
        if not self.categories:
            raise ValueError("empty noise pool")
        weights = np.array([KIND_WEIGHTS.get(c, 1.0) for c in self.categories])
        self.category_weights = weights / weights.sum()

    def draw_category(self, rng):
        """A random kind, the traffic kind more often than the others."""
        return self.categories[rng.choice(len(self.categories), p=self.category_weights)]

    @classmethod
    def from_index(cls, index, split, held_out_only=False):
        """The split's noise; held_out_only keeps only files no part of which trains."""
        clips, low = [], []
        for e in index["entries"]:
            if e["kind"] != "noise" or e["category"] == "keyboard" or e["dropped"]:
                continue
            if held_out_only and not held_out(e):
                continue
            part = time_range(e, split)
            if part:
                kind = e.get("noise_kind") or e["category"].split("-")[0]
                is_low = low_frequency_name(e.get("source", e["wav"]))
                clip = Clip(e["wav"], part[1] - part[0], group=kind, start=int(part[0] * index["rate"]),
                            weight=LOW_FREQUENCY_WEIGHT if is_low else 1.0)
                clips.append(clip)
                if is_low:
                    low.append(clip)
        return cls(clips, low)


class KeyboardSamples:
    """Key press and release sounds of one mechanical keyboard."""

    def __init__(self, presses, releases):
        if not presses or not releases:
            raise ValueError("need key presses and releases")
        self.presses = [np.asarray(p, dtype=np.float32) for p in presses]
        self.releases = [np.asarray(r, dtype=np.float32) for r in releases]

    @classmethod
    def from_index(cls, index, split="train"):
        """The split's keys; bucklespring names its files <scancode>-0.wav (press) and <scancode>-1.wav (release)."""
        keys = [e for e in index["entries"] if e["category"] == "keyboard" and not e["dropped"]
                and e["split"] in (split, "all")]
        load = lambda e: sf.read(e["wav"], dtype="float32")[0]
        return cls([load(e) for e in keys if pathlib.Path(e["source"]).stem.endswith("-0")],
                   [load(e) for e in keys if pathlib.Path(e["source"]).stem.endswith("-1")])


class RoomPool:
    """Room impulse responses (measured or rendered), each starting at its direct sound."""

    def __init__(self, responses):
        self.responses = [np.asarray(r, dtype=np.float32) for r in responses]
        if not self.responses:
            raise ValueError("empty room pool")

    def draw(self, rng):
        return self.responses[rng.integers(len(self.responses))]

    @classmethod
    def from_index(cls, index, split):
        return cls(sf.read(e["wav"], dtype="float32")[0] for e in index["entries"]
                   if e["kind"] == "room" and not e["dropped"] and e["split"] == split)
