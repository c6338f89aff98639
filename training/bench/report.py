"""Markdown tables, a plot and spectrograms of bench results."""
import numpy as np
import soundfile as sf

from .cleaners import MODES
from .score import BANDS
from .validation_set import resample

MODE_TITLES = {"nc": "Noise cancellation (target: all talkers, no babble)",
               "vi": "Voice isolation (target: main talker only)"}
SPECTROGRAM_ITEM = {"bucket": (5, 10), "noise_kind": "transient", "reverberant": False,
                    "bandwidth_class": "wideband (> 8 kHz)"}


def _mean(rows, key):
    values = [r[key] for r in rows if key in r]
    return float(np.mean(values)) if values else float("nan")


def _gain(rows):
    return _mean(rows, "sisdr_out") - _mean(rows, "sisdr_in")


def _main(rows, kind="mixture"):
    return [r for r in rows if r["kind"] == kind and r.get("group", "main") == "main"]


LOW_FREQUENCY_GROUP = "low-frequency"


def _low_frequency(rows):
    """The stationary / low-frequency mixtures by SNR bucket, then all of them."""
    picked = [r for r in rows if r["kind"] == "mixture" and r.get("group") == LOW_FREQUENCY_GROUP]
    buckets = sorted({r["bucket"] for r in picked})
    return ([(f"{lo:+d}…{hi:+d} dB", [r for r in picked if r["bucket"] == (lo, hi)]) for lo, hi in buckets]
            + [("all", picked)] if picked else [])


def bucket_rows(rows):
    """[(label, mixture rows)] per SNR bucket, then all of them (mixtures without a second talker)."""
    mixtures = _main(rows)
    buckets = sorted({r["bucket"] for r in mixtures})
    out = [(f"{lo:+d}…{hi:+d} dB", [r for r in mixtures if r["bucket"] == (lo, hi)]) for lo, hi in buckets]
    return out + [("all", mixtures)]


def _groups(rows, key, kind="mixture"):
    picked = [r for r in rows if r["kind"] == kind and r.get("group", "main") == "main" and key in r]
    return [(str(v), [r for r in picked if r[key] == v]) for v in sorted({r[key] for r in picked}, key=str)]


def _snr_table(names, results):
    head = ["SNR", "n", "input SI-SDR", "input STOI"]
    for n in names:
        head += [f"{n} ΔSI-SDR", f"{n} STOI"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * 2 + "---:|" * (len(head) - 2)]
    first = results[names[0]]["rows"]
    for label, rows in bucket_rows(first):
        cells = [label, str(len(rows)), f"{_mean(rows, 'input_sisdr'):.1f}", f"{_mean(rows, 'input_stoi'):.3f}"]
        for n in names:
            picked = dict(bucket_rows(results[n]["rows"]))[label]
            cells += [f"{_gain(picked):+.2f}", f"{_mean(picked, 'stoi_out'):.3f}"]
        lines.append("| " + " | ".join(cells) + " |")
    return lines


def _split_table(title, names, results, groups_of):
    """One row per group: n, input STOI, then ΔSI-SDR (output STOI) per cleaner."""
    first = groups_of(results[names[0]]["rows"])
    lines = [f"| {title} | n | input STOI | " + " | ".join(f"{n} ΔSI-SDR (STOI)" for n in names) + " |",
             "|---|---:|---:|" + "---:|" * len(names)]
    for label, rows in first:
        cells = [label, str(len(rows)), f"{_mean(rows, 'input_stoi'):.3f}"]
        for n in names:
            picked = dict(groups_of(results[n]["rows"])).get(label, [])
            cells.append(f"{_gain(picked):+.2f} ({_mean(picked, 'stoi_out'):.3f})")
        lines.append("| " + " | ".join(cells) + " |")
    return lines


def _competing(rows):
    picked = [r for r in rows if r.get("group") == "competing"]
    return [("second talker 5-15 dB below", picked)] if picked else []


def _reverberation(rows):
    mixtures = _main(rows)
    return [("reverberant", [r for r in mixtures if r["reverberant"]]),
            ("dry", [r for r in mixtures if not r["reverberant"]])]


def _band_table(names, results):
    """Noise-only attenuation per band: mean over the items with input in the band (lowest item)."""
    lines = ["| noise alone, band (Hz) | " + " | ".join(f"{n} mean (lowest)" for n in names) + " |",
             "|---|" + "---:|" * len(names)]
    for b, (lo, hi) in enumerate(BANDS):
        cells = [f"{lo}-{hi}"]
        for n in names:
            values = [r["band_attenuation_db"][b] for r in results[n]["rows"]
                      if r["kind"] == "noise" and r["band_attenuation_db"][b] is not None]
            cells.append(f"{np.mean(values):.1f} ({np.min(values):.1f})" if values else "")
        lines.append("| " + " | ".join(cells) + " |")
    return lines


def _noise_only(rows):
    noise = [r for r in rows if r["kind"] == "noise"]
    return [(kind, [r for r in noise if r["noise_kind"] == kind]) for kind in sorted({r["noise_kind"] for r in noise})]


def mode_table(mode, results):
    """results: {cleaner: {"rows": ..., "cpu": s per s, "delay_ms": ...}} for this mode."""
    names = list(results)
    lines = [f"### {MODE_TITLES[mode]}", "", "By SNR (mixtures without a second talker):", ""]
    lines += _snr_table(names, results)
    for title, groups_of in (("noise kind", lambda r: _groups(r, "noise_kind")),
                             ("talker bandwidth", lambda r: _groups(r, "bandwidth_class")),
                             ("room", _reverberation), ("competing talker", _competing),
                             ("stationary / low-frequency", _low_frequency)):
        lines += [""] + _split_table(title, names, results, groups_of)
    lines += [""] + _band_table(names, results)
    lines += ["", "| measure | " + " | ".join(names) + " |", "|---|" + "---:|" * len(names)]
    summary = [
        ("noise-only attenuation, all but the low-frequency group (dB)",
         lambda r: f"{_mean(_main(r['rows'], 'noise'), 'attenuation_db'):.1f}"),
    ]
    for kind, _ in _noise_only(results[names[0]]["rows"]):
        summary.append((f"noise-only attenuation, {kind} (dB)",
                        lambda r, k=kind: f"{_mean(dict(_noise_only(r['rows']))[k], 'attenuation_db'):.1f}"))
    summary += [
        ("clean-speech damage: SI-SDR of output vs input (dB)", lambda r: f"{_mean(r['rows'], 'damage_db'):.1f}"),
        ("clean-speech level change, whole band (dB)", lambda r: f"{_mean(r['rows'], 'level_db'):+.1f}"),
    ]
    if any("level_above_8k_db" in r for r in results[names[0]]["rows"]):   # rates above 16 kHz
        summary.append(("clean-speech level change above 8 kHz, wideband talkers (dB)",
                        lambda r: f"{_mean(r['rows'], 'level_above_8k_db'):+.1f}"))
    summary += [
        ("delay found (ms)", lambda r: f"{r['delay_ms']:.1f}"),
        ("CPU time per second of audio (s)", lambda r: f"{r['cpu']:.4f}"),
    ]
    for label, fmt in summary:
        lines.append(f"| {label} | " + " | ".join(fmt(results[n]) for n in names) + " |")
    return "\n".join(lines)


# Columns of the table by rate, per cleaner: (heading, figure of one mode's rows).
RATE_MEASURES = (
    ("ΔSI-SDR", lambda rows: f"{_gain(_main(rows)):+.2f}"),
    ("noise alone lowered by", lambda rows: f"{_mean(_main(rows, 'noise'), 'attenuation_db'):.1f}"),
    ("clean speech level", lambda rows: f"{_mean(rows, 'level_db'):+.1f}"),
    ("clean speech SI-SDR", lambda rows: f"{_mean(rows, 'damage_db'):.1f}"),
)


def rate_table(mode, by_rate):
    """One row per rate: the mixtures' input SI-SDR, then RATE_MEASURES per cleaner.

    by_rate: {rate: {cleaner: {"rows": ...}}} for this mode, every cleaner at every rate."""
    names = list(next(iter(by_rate.values())))
    head = ["rate (Hz)", "input SI-SDR"] + [f"{n} {label}" for n in names for label, _ in RATE_MEASURES]
    lines = [f"### {MODE_TITLES[mode]}, by rate", "",
             "dB. Mixtures without a second talker, at 32 kHz: the input as the cleaner got it (resampled to "
             "the rate and back) and ΔSI-SDR over it, against the target limited to the band the rate carries "
             "(passed through the same resampling to the rate and back). Noise alone (all but the low-frequency "
             "group) and clean speech at the rate, output against input: attenuation; level change and SI-SDR.", "",
             "| " + " | ".join(head) + " |", "|---:|" + "---:|" * (len(head) - 1)]
    for rate, results in by_rate.items():
        cells = [str(rate), f"{_mean(_main(results[names[0]]['rows']), 'input_sisdr'):.1f}"]
        cells += [fmt(results[n]["rows"]) for n in names for _, fmt in RATE_MEASURES]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def _pyplot():
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt


def plot(results_by_mode, path):
    """ΔSI-SDR and STOI against SNR bucket, one column per mode."""
    plt = _pyplot()
    modes = list(results_by_mode)
    fig, axes = plt.subplots(2, len(modes), figsize=(6 * len(modes), 7), squeeze=False)
    for col, mode in enumerate(modes):
        for name, result in results_by_mode[mode].items():
            buckets = bucket_rows(result["rows"])[:-1]
            labels = [label for label, _ in buckets]
            axes[0][col].plot(labels, [_gain(r) for _, r in buckets], marker="o", label=name)
            axes[1][col].plot(labels, [_mean(r, "stoi_out") for _, r in buckets], marker="o", label=name)
        first = next(iter(results_by_mode[mode].values()))["rows"]
        axes[1][col].plot(labels, [_mean(r, "input_stoi") for _, r in bucket_rows(first)[:-1]], "k--",
                          label="input")
        axes[0][col].set_title(MODE_TITLES[mode])
        axes[0][col].set_ylabel("ΔSI-SDR (dB)")
        axes[1][col].set_ylabel("STOI")
        for ax in axes[:, col]:
            ax.set_xlabel("input SNR")
            ax.tick_params(axis="x", labelrotation=30)
            ax.grid(True, alpha=0.3)
            ax.legend()
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    plt.close(fig)


def spectrogram_item(items):
    """The item shown before and after: the first mixture matching SPECTROGRAM_ITEM, else the first mixture."""
    mixtures = [it for it in items if it["kind"] == "mixture"]
    for it in mixtures:
        if all((tuple(it[k]) if k == "bucket" else it[k]) == v for k, v in SPECTROGRAM_ITEM.items()):
            return it
    return mixtures[0]


def spectrogram(path, title, signals, rate):
    """One PNG with a spectrogram (dB, 0-rate/2) per (label, signal), stacked."""
    plt = _pyplot()
    fig, axes = plt.subplots(len(signals), 1, figsize=(10, 2.6 * len(signals)), sharex=True, squeeze=False)
    for ax, (label, x) in zip(axes[:, 0], signals):
        with np.errstate(divide="ignore"):  # digital silence has no level
            ax.specgram(np.asarray(x, dtype=np.float64), NFFT=1024, Fs=rate, noverlap=768, cmap="magma",
                        vmin=-150, vmax=-40)
        ax.set_ylabel("Hz")
        ax.set_title(label, fontsize=9)
    axes[-1, 0].set_xlabel("s")
    fig.suptitle(title, fontsize=10)
    fig.tight_layout()
    fig.savefig(path, dpi=80)
    plt.close(fig)


def write_spectrograms(folder, meta, targets, work, cleaners, out):
    """One PNG per cleaner (and mode) in out: the spectrogram item before and after, and its target."""
    out.mkdir(parents=True, exist_ok=True)
    item = spectrogram_item(meta["items"])
    name, rate = item["name"], meta["rate"]
    noisy = sf.read(str(folder / "in" / f"{name}.wav"))[0]
    for cleaner in cleaners:
        for mode in (MODES if cleaner.per_mode else MODES[:1]):
            cleaned = sf.read(str(work / cleaner.name / (mode if cleaner.per_mode else "any") / f"{name}.wav"))[0]
            title = (f"{cleaner.name}{f' ({mode})' if cleaner.per_mode else ''}: {name}, {item['noise_kind']} "
                     f"noise, SNR {item['snr_db']:.1f} dB, {item['bandwidth_class']} talker")
            spectrogram(out / f"{cleaner.name}{f'-{mode}' if cleaner.per_mode else ''}.png", title,
                        [("input", noisy), ("cleaned", cleaned),
                         (f"target ({mode})", resample(targets[f"{name}_{mode}"], meta["corpus_rate"], rate))],
                        rate)
