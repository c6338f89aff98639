"""Scores a cleaner's outputs on the validation set."""
import numpy as np
import soundfile as sf

from ..metrics import estimate_delay, level_change_db, noise_attenuation_db, remove_delay, si_sdr, speech_damage_db, stoi
from .validation_set import resample

MAX_DELAY_SECONDS = 0.5


def _read(path):
    return sf.read(str(path), dtype="float64")[0]


def find_delay(items, in_dir, out_dir, rate):
    """The cleaner's fixed delay in samples: the median best lag over the clean-speech items."""
    lags = [estimate_delay(_read(out_dir / f"{it['name']}.wav"), _read(in_dir / f"{it['name']}.wav"),
                           int(MAX_DELAY_SECONDS * rate))
            for it in items if it["kind"] == "clean"]
    return int(np.median(lags))


def score(meta, targets, in_dir, out_dir, delay, mode):
    """Per-item measures for one mode: mixtures, noise-only and clean items."""
    rate, corpus_rate = meta["rate"], meta["corpus_rate"]
    rows = []
    for it in meta["items"]:
        x = _read(in_dir / f"{it['name']}.wav")
        y = remove_delay(_read(out_dir / f"{it['name']}.wav"), delay, len(x))
        row = {"name": it["name"], "kind": it["kind"]}
        if it["kind"] == "mixture":
            target = targets[f"{it['name']}_{mode}"].astype(np.float64)
            fit = lambda s: np.pad(resample(s, rate, corpus_rate), (0, len(target)))[:len(target)]
            x32, y32 = fit(x), fit(y)
            row.update(input_sisdr=si_sdr(x32, target), input_stoi=stoi(target, x32, corpus_rate))
            # The last `delay` samples of the output are padding: leave them out of its scores.
            usable = len(target) - int(np.ceil(delay * corpus_rate / rate))
            target, x32, y32 = target[:usable], x32[:usable], y32[:usable]
            row.update(bucket=tuple(it["bucket"]), sisdr_in=si_sdr(x32, target), sisdr_out=si_sdr(y32, target),
                       stoi_out=stoi(target, y32, corpus_rate))
        elif it["kind"] == "noise":
            row["attenuation_db"] = noise_attenuation_db(x[:len(x) - delay], y[:len(x) - delay])
        else:
            row["damage_db"] = speech_damage_db(x[:len(x) - delay], y[:len(x) - delay])
            row["level_db"] = level_change_db(x[:len(x) - delay], y[:len(x) - delay])
        rows.append(row)
    return rows
