"""Markdown tables and an optional plot of bench results."""
import numpy as np

MODE_TITLES = {"nc": "Noise cancellation (target: all talkers, no babble)",
               "vi": "Voice isolation (target: main talker only)"}


def _mean(rows, key):
    values = [r[key] for r in rows if key in r]
    return float(np.mean(values)) if values else float("nan")


def bucket_rows(rows):
    """[(label, mixture rows)] per SNR bucket, then all mixtures."""
    mixtures = [r for r in rows if r["kind"] == "mixture"]
    buckets = sorted({r["bucket"] for r in mixtures})
    out = [(f"{lo:+d}…{hi:+d} dB", [r for r in mixtures if r["bucket"] == (lo, hi)]) for lo, hi in buckets]
    return out + [("all", mixtures)]


def mode_table(mode, results):
    """results: {cleaner: {"rows": ..., "cpu": s per s, "delay_ms": ...}} for this mode."""
    names = list(results)
    first = results[names[0]]["rows"]
    head = ["SNR", "n", "input SI-SDR", "input STOI"]
    for n in names:
        head += [f"{n} ΔSI-SDR", f"{n} STOI"]
    lines = [f"### {MODE_TITLES[mode]}", "", "| " + " | ".join(head) + " |",
             "|" + "---|" * 2 + "---:|" * (len(head) - 2)]
    for label, rows in bucket_rows(first):
        cells = [label, str(len(rows)), f"{_mean(rows, 'input_sisdr'):.1f}", f"{_mean(rows, 'input_stoi'):.3f}"]
        for n in names:
            picked = dict(bucket_rows(results[n]["rows"]))[label]
            gain = _mean(picked, "sisdr_out") - _mean(picked, "sisdr_in")
            cells += [f"{gain:+.2f}", f"{_mean(picked, 'stoi_out'):.3f}"]
        lines.append("| " + " | ".join(cells) + " |")
    lines += ["", "| measure | " + " | ".join(names) + " |", "|---|" + "---:|" * len(names)]
    summary = [
        ("noise-only attenuation (dB)", lambda r: f"{_mean(r['rows'], 'attenuation_db'):.1f}"),
        ("clean-speech damage: SI-SDR of output vs input (dB)", lambda r: f"{_mean(r['rows'], 'damage_db'):.1f}"),
        ("clean-speech level change (dB)", lambda r: f"{_mean(r['rows'], 'level_db'):+.1f}"),
        ("delay found (ms)", lambda r: f"{r['delay_ms']:.1f}"),
        ("CPU time per second of audio (s)", lambda r: f"{r['cpu']:.4f}"),
    ]
    for label, fmt in summary:
        lines.append(f"| {label} | " + " | ".join(fmt(results[n]) for n in names) + " |")
    return "\n".join(lines)


def plot(results_by_mode, path):
    """ΔSI-SDR and STOI against SNR bucket, one column per mode."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    modes = list(results_by_mode)
    fig, axes = plt.subplots(2, len(modes), figsize=(6 * len(modes), 7), squeeze=False)
    for col, mode in enumerate(modes):
        for name, result in results_by_mode[mode].items():
            buckets = bucket_rows(result["rows"])[:-1]
            labels = [label for label, _ in buckets]
            gains = [_mean(r, "sisdr_out") - _mean(r, "sisdr_in") for _, r in buckets]
            axes[0][col].plot(labels, gains, marker="o", label=name)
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
