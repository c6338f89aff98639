"""The fixed validation set: held-out voices, noise files and rooms, like real use.

284 items of 6 s, drawn with a fixed seed from the validation split (voices of
languages that never train, noise files and key presses no part of which
trains, rooms that never train):

- 180 mixtures: six SNR buckets (-5..25 dB) by five noise kinds (stationary,
  babble, traffic, transient, music), six each; of every six, two are
  reverberant (a held-out measured room or a synthetic one), three come from
  wideband recordings (clips reaching 10 kHz), two from any voice as recorded
  (many are 5-8 kHz) and one is a wideband talker band-limited to the
  telephone band (300-3400 Hz), all in wideband noise;
- 24 mixtures with a second talker 5-15 dB below the main one (SNR 5..20 dB),
  for voice isolation (the noise-cancellation target keeps both talkers);
- 24 noise-only items, the five kinds in turn;
- 24 clean-speech items: wideband recordings, any voice as recorded, and
  wideband recordings band-limited to the telephone band or 7 kHz, in turn;
- the stationary / low-frequency group: 24 mixtures of wideband talkers in
  low-frequency noise (held-out rumble, engine, wind and traffic recordings,
  or synthetic rumble, engines, fans, hum and deep coloured noise), four per
  SNR bucket, and 8 noise-only items: 6 such noises and 2 of brown noise
  (power falling 6 dB per octave).

Written once as 16-bit WAV at the bench rate into the corpus cache (targets at
the corpus rate) and reused by every bench run; `load` reads it for training
loops.
"""
import dataclasses
import hashlib
import json
import math
import pathlib

import numpy as np
import soundfile as sf
from scipy.signal import resample_poly

from ..corpus.index import DEFAULT_CACHE, load_index
from ..mixing import KeyboardSamples, MixConfig, MixtureGenerator, NoisePool, RoomPool, SpeechPool
from ..mixing.coloured_noise import brown_noise
from ..mixing.generator import LOW_FREQUENCY

SEED = 20261215
VERSION = 3
SECONDS = 6.0
SNR_BUCKETS = ((-5, 0), (0, 5), (5, 10), (10, 15), (15, 20), (20, 25))
NOISE_KINDS = ("stationary", "babble", "traffic", "transient", "music")
PER_CELL = 6                             # mixtures per SNR bucket and noise kind
WIDEBAND_HZ = 10000.0
# Conditions of the six mixtures of a cell: (reverberant, talker band limit in Hz or 0, wideband recordings only).
CELL_CONDITIONS = ((False, 0, True), (True, 0, True), (False, 3400.0, True), (False, 0, False), (True, 0, False),
                   (False, 0, True))
COMPETING = 24
COMPETING_SNR_DB = (5.0, 20.0)
COMPETING_BELOW_DB = (5.0, 15.0)
NOISE_ONLY = 24
CLEAN = 24
CLEAN_CONDITIONS = ((0, True), (0, False), (3400.0, True), (7000.0, True))   # (band limit, wideband), in turn
LOW_FREQUENCY_GROUP = "low-frequency"
LOW_FREQUENCY_PER_BUCKET = 4
LOW_FREQUENCY_NOISE_ONLY = 6
BROWN_NOISE_ONLY = 2
BROWN_LEVEL_DB = -30.0
# Validation is as recorded, not augmented: colouration only, no speed, clipping, gating or extra noises.
CONFIG = MixConfig(seconds=SECONDS, speech_level_db=(-45.0, -10.0), p_speed=0.0, p_formant_eq=0.0,
                   p_speech_eq=0.3, p_noise_eq=0.3, p_real_room=0.5, p_band_limit=0.0, p_capture_limit=0.0,
                   p_clip=0.0, competing_below_db=COMPETING_BELOW_DB)


def resample(x, rate_in, rate_out):
    g = math.gcd(int(rate_in), int(rate_out))
    return resample_poly(x, rate_out // g, rate_in // g).astype(np.float32)


def bandwidth_class(hz):
    """The talker bandwidth a report groups an item under."""
    return "telephone (≤ 4 kHz)" if hz <= 4000 else "5-8 kHz" if hz <= 8000 else "wideband (> 8 kHz)"


def write_wav(path, x, rate, source_rate):
    sf.write(str(path), np.clip(resample(x, source_rate, rate), -1, 32767 / 32768), rate, subtype="PCM_16")


def _key(index, rate):
    held = sorted(e["sha256"] for e in index["entries"] if e["split"] != "train" and not e["dropped"])
    corpus = hashlib.sha256(json.dumps(held).encode()).hexdigest()[:12]
    return f"v{VERSION}-{LOW_FREQUENCY_GROUP}-{SEED}-{SECONDS:g}s-{rate}-{corpus}"


def generator(index, min_bandwidth_hz=0.0):
    """The validation split's generator: held-out voices (their clips reaching min_bandwidth_hz), noise
    files, keys and rooms."""
    return MixtureGenerator(SpeechPool.from_index(index, "validation", min_bandwidth_hz),
                            NoisePool.from_index(index, "validation", held_out_only=True),
                            KeyboardSamples.from_index(index, "validation"), CONFIG, SEED,
                            RoomPool.from_index(index, "validation"))


def _mixture_item(m, name, bucket, group):
    return {"name": name, "kind": "mixture", "group": group, "snr_db": m.snr_db, "bucket": list(bucket),
            "noise_kind": m.info["noise_kind"], "bandwidth_hz": m.bandwidth_hz,
            "bandwidth_class": bandwidth_class(m.bandwidth_hz), "reverberant": bool(m.info["room"]),
            "info": {k: v for k, v in m.info.items() if k != "noise"}, "noise": m.info["noise"]}


def _mixtures(any_voice, wideband):
    """Yields (item, mixture) of the mixture items, in order, from two generators: any voice, and wideband
    recordings only."""
    rng = np.random.default_rng(SEED)
    number = 0
    for lo, hi in SNR_BUCKETS:
        for kind in NOISE_KINDS:
            for reverberant, limit, wide in CELL_CONDITIONS:
                gen = wideband if wide else any_voice
                m = gen(number, snr_db=rng.uniform(lo, hi), noise_kind=kind, competing=False,
                        reverb=reverberant, band_limit_hz=limit)
                yield _mixture_item(m, f"mix{number:03d}", (lo, hi), "main"), m
                number += 1
    for i in range(COMPETING):
        m = any_voice(number, snr_db=rng.uniform(*COMPETING_SNR_DB), noise_kind=NOISE_KINDS[i % len(NOISE_KINDS)],
                competing=True, reverb=False, band_limit_hz=0)
        yield _mixture_item(m, f"mix{number:03d}", COMPETING_SNR_DB, "competing"), m
        number += 1
    rng = np.random.default_rng([SEED, 1])
    for lo, hi in SNR_BUCKETS:
        for _ in range(LOW_FREQUENCY_PER_BUCKET):
            m = wideband(number, snr_db=rng.uniform(lo, hi), noise_kind=LOW_FREQUENCY, competing=False,
                         reverb=False, band_limit_hz=0)
            yield _mixture_item(m, f"mix{number:03d}", (lo, hi), LOW_FREQUENCY_GROUP), m
            number += 1


def _draw(any_voice, wideband):
    """Yields (item, input at the corpus rate, {mode: target} or None) from two generators: any voice,
    and wideband recordings only."""
    for item, m in _mixtures(any_voice, wideband):
        yield item, m.noisy, {"nc": m.target_nc, "vi": m.target_vi}
    for i in range(NOISE_ONLY):
        kind = NOISE_KINDS[i % len(NOISE_KINDS)]
        yield ({"name": f"noise{i:02d}", "kind": "noise", "noise_kind": kind},
               any_voice.noise_only(i, noise_kind=kind), None)
    for i in range(LOW_FREQUENCY_NOISE_ONLY):
        yield ({"name": f"noise{NOISE_ONLY + i:02d}", "kind": "noise", "noise_kind": LOW_FREQUENCY,
                "group": LOW_FREQUENCY_GROUP}, any_voice.noise_only(NOISE_ONLY + i, noise_kind=LOW_FREQUENCY), None)
    for i in range(BROWN_NOISE_ONLY):
        x = brown_noise(np.random.default_rng([SEED, 2, i]), int(SECONDS * CONFIG.fs), CONFIG.fs)
        yield ({"name": f"brown{i:02d}", "kind": "noise", "noise_kind": "brown", "group": LOW_FREQUENCY_GROUP},
               x * 10 ** (BROWN_LEVEL_DB / 20), None)
    for i in range(CLEAN):
        limit, wide = CLEAN_CONDITIONS[i % len(CLEAN_CONDITIONS)]
        x, bandwidth = (wideband if wide else any_voice).clean_talker(i, limit)
        yield ({"name": f"clean{i:02d}", "kind": "clean", "bandwidth_hz": bandwidth,
                "bandwidth_class": bandwidth_class(bandwidth)}, x, None)


def main_talkers(cache=DEFAULT_CACHE):
    """{mixture name: its main talker as heard, reverberation included, at the corpus rate}, the mixtures
    drawn again: for measures about the talker rather than about a cleaner's target (which keeps at most
    the first 50 ms of a room's reflections)."""
    index = load_index(cache)
    return {item["name"]: m.speech for item, m in _mixtures(generator(index), generator(index, WIDEBAND_HZ))}


def build_validation_set(cache=DEFAULT_CACHE, rate=48000):
    """Folder holding in/*.wav (at rate), targets.npz (corpus rate, keys NAME_nc, NAME_vi) and items.json."""
    index = load_index(cache)
    folder = pathlib.Path(cache) / "bench" / _key(index, rate)
    if (folder / "items.json").exists():
        return folder
    partial = folder.with_name(folder.name + ".partial")
    (partial / "in").mkdir(parents=True, exist_ok=True)
    items, targets = [], {}
    for item, x, item_targets in _draw(generator(index), generator(index, WIDEBAND_HZ)):
        write_wav(partial / "in" / f"{item['name']}.wav", x, rate, CONFIG.fs)
        for mode, target in (item_targets or {}).items():
            targets[f"{item['name']}_{mode}"] = target
        items.append(item)
    np.savez_compressed(partial / "targets.npz", **targets)
    (partial / "items.json").write_text(json.dumps({"rate": rate, "corpus_rate": CONFIG.fs, "items": items},
                                                   indent=1, default=str))
    partial.rename(folder)
    return folder


@dataclasses.dataclass
class Item:
    meta: dict                 # name, kind (mixture, noise, clean), group, snr_db, noise_kind, bandwidth_class, ...
    noisy: np.ndarray          # float32 at the corpus rate (32 kHz), as a cleaner receives it (16-bit steps)
    targets: dict              # {"nc": ..., "vi": ...} for mixtures, empty otherwise


def load(cache=DEFAULT_CACHE):
    """Every item of the set at the corpus rate, for validation in training loops."""
    folder = build_validation_set(cache, CONFIG.fs)
    meta = json.loads((folder / "items.json").read_text())
    targets = np.load(folder / "targets.npz")
    items = []
    for it in meta["items"]:
        x = sf.read(str(folder / "in" / f"{it['name']}.wav"), dtype="float32")[0]
        modes = {mode: targets[f"{it['name']}_{mode}"] for mode in ("nc", "vi") if f"{it['name']}_{mode}" in targets}
        items.append(Item(it, x, modes))
    return items
