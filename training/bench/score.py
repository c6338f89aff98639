"""Scores a cleaner's outputs on the validation set."""
import concurrent.futures

import numpy as np
import soundfile as sf

from ..metrics import (band_attenuation_db, band_level_change_db, estimate_delay, level_change_db, noise_attenuation_db, remove_delay,
                       si_sdr, speech_damage_db, stoi)
from .validation_set import resample

MAX_DELAY_SECONDS = 0.5
HIGH_BAND_HZ = 8000.0
WIDEBAND_HZ = 10000.0  # clean items whose talker reaches this far are scored above 8 kHz
# Bands in which noise-only attenuation is measured (Hz).
BANDS = ((20, 50), (50, 100), (100, 200), (200, 500), (500, 1000), (1000, 2000), (2000, 4000), (4000, 8000),
         (8000, 16000))


def band_limited(target, corpus_rate, rate):
    """The target limited to the band a host at rate carries: passed through the resampling the inputs
    went through, down (or up) to rate, and back to the corpus rate; the same target at the corpus rate."""
    limited = resample(resample(target, corpus_rate, rate), rate, corpus_rate)
    return np.pad(limited, (0, len(target)))[:len(target)]


def _read(path):
    return sf.read(str(path), dtype="float64")[0]


def find_delay(items, in_dir, out_dir, rate):
    """The cleaner's fixed delay in samples (to 1/16): the median best lag over the clean-speech items."""
    lags = [estimate_delay(_read(out_dir / f"{it['name']}.wav"), _read(in_dir / f"{it['name']}.wav"),
                           int(MAX_DELAY_SECONDS * rate))
            for it in items if it["kind"] == "clean"]
    return float(np.median(lags))


def _score_item(it, target, in_dir, out_dir, delay, rate, corpus_rate, input_stoi):
    x = _read(in_dir / f"{it['name']}.wav")
    y = remove_delay(_read(out_dir / f"{it['name']}.wav"), delay, len(x))
    padded = int(np.ceil(delay))  # the output's last samples are padding: leave them out of its scores
    row = {k: it[k] for k in ("name", "kind", "group", "noise_kind", "bandwidth_class", "reverberant")
           if k in it}
    if it["kind"] == "mixture":
        target = band_limited(target, corpus_rate, rate).astype(np.float64)
        fit = lambda s: np.pad(resample(s, rate, corpus_rate), (0, len(target)))[:len(target)]
        x32, y32 = fit(x), fit(y)
        row.update(input_sisdr=si_sdr(x32, target),
                   input_stoi=stoi(target, x32, corpus_rate) if input_stoi is None else input_stoi)
        usable = len(target) - int(np.ceil(delay * corpus_rate / rate))
        target, x32, y32 = target[:usable], x32[:usable], y32[:usable]
        row.update(bucket=tuple(it["bucket"]), sisdr_in=si_sdr(x32, target), sisdr_out=si_sdr(y32, target),
                   stoi_out=stoi(target, y32, corpus_rate))
    elif it["kind"] == "noise":
        row["attenuation_db"] = noise_attenuation_db(x[:len(x) - padded], y[:len(x) - padded])
        carried = [band for band in BANDS if band[0] < rate / 2]   # a band from rate / 2 up holds no input
        row["band_attenuation_db"] = (band_attenuation_db(x[:len(x) - padded], y[:len(x) - padded], rate, carried)
                                      + [None] * (len(BANDS) - len(carried)))
    else:
        x, y = x[:len(x) - padded], y[:len(x) - padded]
        row.update(damage_db=speech_damage_db(x, y), level_db=level_change_db(x, y))
        if it.get("bandwidth_hz", 0) >= WIDEBAND_HZ and rate > 2 * HIGH_BAND_HZ:
            row["level_above_8k_db"] = band_level_change_db(x, y, rate, HIGH_BAND_HZ)
    return row


def score(meta, targets, in_dir, out_dir, delay, mode, jobs=4, known=None):
    """Per-item measures for one mode (mixtures, noise-only and clean items), in item order.

    Mixtures are scored at the corpus rate against the band-limited target (band_limited), the input and
    output resampled to it; noise-only and clean items at the bench rate, output against input.

    known: rows of another cleaner in this mode, whose input STOI (the same for every cleaner) is reused."""
    rate, corpus_rate = meta["rate"], meta["corpus_rate"]
    items = meta["items"]
    picked = [targets[f"{it['name']}_{mode}"] if it["kind"] == "mixture" else None for it in items]
    input_stoi = [row.get("input_stoi") for row in known] if known else [None] * len(items)
    n = len(items)
    with concurrent.futures.ProcessPoolExecutor(jobs) as pool:
        return list(pool.map(_score_item, items, picked, [in_dir] * n, [out_dir] * n, [delay] * n, [rate] * n,
                             [corpus_rate] * n, input_stoi, chunksize=8))
