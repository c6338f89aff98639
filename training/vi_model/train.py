"""Trains the voice-isolation Mini GRU (resumable, stops by step count).

    /usr/bin/python3 -m training.vi_model.train --state 128 --steps 6000

Checkpoints go to /var/cache/murmo-train/vi/s<state>/ (or --name), with the
run's normalisation statistics; running the same command again continues from
the last checkpoint until --steps steps in all. --init starts a new run (fresh
optimiser) from another run's checkpoint (a smaller network is widened to
--state without changing what it computes) or from a model folder's trv.thw
together with the normalisation of its fpConfig.json. With --keep-weight and
--p-host-rate, only the examples from a host at a lower rate train on the
loss; the full-band ones ask for the gains of the --init network (or of
--keep-from), or with --keep-db for its output.
"""
import argparse
import dataclasses
import json
import pathlib
import time

import numpy as np
import torch

from ..metrics import si_sdr
from ..metrics.stoi_torch import stoi
from ..mixing.host_rate import HOST_RATES
from ..nc_model.loss import QUIET_GOAL_DB, keep_distance_db, quiet_loss
from . import data, pipeline
from .differentiable import Pipeline
from .network import MiniGru
from .weight_file import read_records

CHECKPOINTS = pathlib.Path("/var/cache/murmo-train/vi")
SEED = 1313
VALIDATION_SEED = 4242
VALIDATION_PER_RATE = 16   # validation examples at each host rate
SISDR_WEIGHT = 0.02
COMPETING_FLOOR_DB = -20.0
WARMUP_STEPS = 1000
SI_SDR_CAP_DB = 30.0
CLEAN_SNR_DB = 30.0


def stft_loss(y, s, bandwidth, scale, fft=512):
    """Compressed magnitude and complex spectral distance over the bins below each example's bandwidth."""
    window = torch.hann_window(fft)
    spectrum = lambda x: torch.stft(x * scale, fft, fft // 2, window=window, return_complex=True)
    ys, ss = spectrum(y), spectrum(s)
    freqs = torch.arange(ys.shape[1]) * pipeline.RATE / fft
    weight = (freqs[None, :] <= bandwidth[:, None]).to(y.dtype)[:, :, None]
    norm = weight.sum() * ys.shape[-1]
    ym, sm = ys.abs() + 1e-8, ss.abs() + 1e-8
    yc, sc = ym ** 0.3, sm ** 0.3
    magnitude = (weight * (yc - sc) ** 2).sum() / norm
    complex_ = (weight * (ys * (yc / ym) - ss * (sc / sm)).abs() ** 2).sum() / norm
    return magnitude + 0.3 * complex_


def neg_si_sdr(y, s):
    """Mean negative SI-SDR in dB over the batch, each example's saturating at SI_SDR_CAP_DB: uncapped,
    clean examples (where passing everything scores 60 dB and more) outweigh all the noisy ones and
    pull the network towards passing everything."""
    y, s = y - y.mean(dim=1, keepdim=True), s - s.mean(dim=1, keepdim=True)
    target = (y * s).sum(dim=1, keepdim=True) / (s.pow(2).sum(dim=1, keepdim=True) + 1e-8) * s
    power = target.pow(2).sum(dim=1)
    error = (y - target).pow(2).sum(dim=1) + 10 ** (-SI_SDR_CAP_DB / 10) * power
    return -10 * torch.log10(power / (error + 1e-8) + 1e-8).mean()


def audible(x):
    """Per example of {B, N} signals in 16-bit scale: whether it holds more than a trace of sound."""
    return x.pow(2).mean(dim=-1) > 1.0


def level_change_db(pipe, x, outputs):
    """Per example, the energy of signals {B, N} after the gains relative to before, in dB."""
    passed = pipe.synthesise(pipe.analyse(x), outputs)
    before = x[:, :passed.shape[1]].pow(2).sum(dim=1)
    return 10 * torch.log10(passed.pow(2).sum(dim=1) / (before + 1e-8) + 1e-8)


def heard_alone(noisy, target):
    """Per example: whether the main talker is heard practically alone (input SNR above CLEAN_SNR_DB)."""
    residual = (noisy[:, :target.shape[1]] - target).pow(2).sum(dim=1)
    return target.pow(2).sum(dim=1) > residual * 10 ** (CLEAN_SNR_DB / 10)


def level_loss(pipe, noisy, target, outputs):
    """Mean squared level change, in units of 10 dB, of the main talker under the gains, over the examples
    where it is heard practically alone (input SNR above CLEAN_SNR_DB). There nothing is to be removed, yet
    the other terms let the gains settle at one ceiling for all speech (about 0.83, clean speech 3.4 dB
    down): SI-SDR cannot see level, and the spectral and mask terms of the noisy examples, which the
    network does not tell apart from clean ones, pull the gains of speech below 1. Noisy examples are
    left out: there a gain below 1 where noise and speech share a band is right."""
    clean = heard_alone(noisy, target)
    if not clean.any():
        return target.new_zeros(())
    return (level_change_db(pipe, target[clean], outputs[clean]) / 10).pow(2).mean()


def competing_level_db(pipe, competing, target, outputs):
    """Per example, how far the gains lower the competing talker below the main talker, in dB (floored).
    Relative to the main talker: an absolute level would be lowered most cheaply by turning everything down."""
    change = level_change_db(pipe, competing, outputs) - level_change_db(pipe, target, outputs)
    return change.clamp(min=COMPETING_FLOOR_DB)


def ideal_band_mask_loss(pipe, spectrum, target, outputs):
    """Mean squared distance of the outputs from the ideal band mask's: per band, the share of the mixture's
    energy that is the target's, capped at 1 (the outputs are the mask's square roots). Bands whose mixture
    energy is below the features' floor do not count."""
    mixture = pipe.band_energies(spectrum)
    ideal = (pipe.band_energies(pipe.analyse(target))[:, :mixture.shape[1]] / (mixture + 1e-8)).clamp(max=1.0)
    counted = (mixture > pipeline.LPS_EPS).to(outputs.dtype)
    return (counted * (outputs - ideal.sqrt()) ** 2).sum() / (counted.sum() + 1e-8)


def run(model, pipe, noisy, target, gains, bandwidth, competing, sisdr_weight=SISDR_WEIGHT, stoi_weight=0.0,
        competing_weight=0.0, mask_weight=0.0, level_weight=0.0, quiet_weight=0.0, quiet_goal_db=QUIET_GOAL_DB):
    spectrum = pipe.analyse(noisy)
    outputs, _ = model(pipe.features(spectrum, gains))
    y = pipe.synthesise(spectrum, outputs)
    s = target[:, :y.shape[1]]
    scale = 1.0 / (noisy.pow(2).mean(dim=1, keepdim=True).sqrt() + 1.0)
    # The spectral term looks only below each example's bandwidth; SI-SDR over the whole band
    # still asks for the noise above it to go.
    # SI-SDR and STOI only for examples with speech; for noise alone the spectral term asks for silence.
    speech = audible(s)
    loss = stft_loss(y, s, bandwidth, scale)
    if speech.any():
        loss = loss + sisdr_weight * neg_si_sdr(y[speech], s[speech])
        if stoi_weight:
            loss = loss - stoi_weight * stoi(s[speech], y[speech], pipeline.RATE).mean()
        if level_weight:
            loss = loss + level_weight * level_loss(pipe, noisy[speech], target[speech], outputs[speech])
    # Noise alone: the spectral term's distance from silence fades as the output gets quiet; this term keeps
    # asking until the output is quiet_goal_db below the input.
    if quiet_weight and not speech.all():
        loss = loss + quiet_weight * quiet_loss(y[~speech], noisy[~speech, :y.shape[1]], quiet_goal_db)[0]
    if mask_weight:
        loss = loss + mask_weight * ideal_band_mask_loss(pipe, spectrum, target, outputs)
    # The mask acts linearly on the mixture, so the competing talker's share of the output is its own
    # spectrum under the same gains: ask directly for it to go.
    talker = audible(competing)
    if competing_weight and talker.any():
        loss = loss + competing_weight * competing_level_db(pipe, competing[talker], target[talker],
                                                            outputs[talker]).mean()
    return loss, y, s, outputs


def keep_loss(model, teacher, pipe, noisy, gains, in_db=False):
    """How far the model's band gains lie from the `teacher`'s on the same input (mean squared distance), or with
    `in_db` its output from the teacher's (`keep_distance_db`, which counts the last decibels of a close match):
    holds what the network does on full-band input while it learns the hosts at lower rates."""
    spectrum = pipe.analyse(noisy)
    features = pipe.features(spectrum, gains)
    with torch.no_grad():
        kept, _ = teacher(features)
    outputs, _ = model(features)
    if not in_db:
        return ((outputs - kept) ** 2).mean()
    output = pipe.synthesise(spectrum, outputs)
    return keep_distance_db(output, pipe.synthesise(spectrum, kept), noisy[:, :output.shape[1]])


def step_loss(model, teacher, pipe, batch, keep_weight, terms, keep_in_db=False, keep_clean_weight=0.0,
              host_quiet_weights=None):
    """The loss of a batch whose examples end with their host's rate: `run`'s terms on the hosts' examples,
    `keep_loss` with `keep_weight` on the full-band ones and with `keep_clean_weight` on the hosts' examples
    where the main talker is heard alone (a talker recorded with little above 4 or 8 kHz looks much like
    them, and their SI-SDR term stops asking at its cap). `host_quiet_weights` maps a host's rate to the
    noise-only weight of its examples, each group's terms counting by its share of the hosts' examples."""
    *batch, rates = batch
    hosts = rates > 0
    loss = torch.zeros(())
    own = host_quiet_weights or {}
    others = hosts & ~torch.isin(rates, torch.tensor(list(own), dtype=rates.dtype))
    groups = [(hosts & (rates == rate), {**terms, "quiet_weight": weight}) for rate, weight in own.items()]
    groups.append((others, terms))
    for rows, group_terms in groups:
        if rows.any():
            share = rows.sum() / hosts.sum()
            loss = loss + share * run(model, pipe, *(x[rows] for x in batch), **group_terms)[0]
    if not hosts.all():
        loss = loss + keep_weight * keep_loss(model, teacher, pipe, batch[0][~hosts], batch[2][~hosts], keep_in_db)
    clean = hosts & heard_alone(batch[0], batch[1])
    if keep_clean_weight and clean.any():
        loss = loss + keep_clean_weight * keep_loss(model, teacher, pipe, batch[0][clean], batch[2][clean],
                                                    keep_in_db)
    return loss


def weights_of(model_dir):
    """The state dict of a model folder's trv.thw."""
    return MiniGru.from_records(read_records((model_dir / "trv.thw").read_bytes())).state_dict()


def initial_network(init):
    """The network of a model folder's trv.thw, or of a training checkpoint's weights."""
    init = pathlib.Path(init)
    weights = weights_of(init) if init.is_dir() else torch.load(init)["model"]
    network = MiniGru(len(weights["gate.bias"]))
    network.load_state_dict(weights)
    return network


def normalisation_of(init):
    """The feature normalisation the weights of `init` were trained with: a model folder's, or that stored in a
    training checkpoint (None for a checkpoint from before checkpoints kept it)."""
    if init.is_dir():
        norm = json.loads((init / "fpConfig.json").read_text())["normalizationParams"]
    else:
        norm = torch.load(init, map_location="cpu").get("normalisation")
        if norm is None:
            return None
    return {"weight_MU": list(norm["weight_MU"]), "weight_SD": list(norm["weight_SD"])}


def validate(model, pipe, batch):
    """(loss, mean SI-SDR gain over noisy mixtures, mean competing-talker level below the main talker in dB,
    mean level change of the main talker in dB, mean output level of noise alone relative to the input in dB)."""
    model.eval()
    with torch.no_grad():
        loss, y, s, outputs = run(model, pipe, *batch)
        noisy, target, competing = batch[0][:, :y.shape[1]], batch[1], batch[4]
        talker, speech = audible(competing), audible(target)
        competing_db = competing_level_db(pipe, competing[talker], target[talker], outputs[talker]).mean()
        speech_db = level_change_db(pipe, target[speech], outputs[speech]).mean()
        noise_db = quiet_loss(y[~speech], noisy[~speech])[1].mean()
    gain = [si_sdr(yy.double().numpy(), ss.double().numpy()) - si_sdr(nn.double().numpy(), ss.double().numpy())
            for yy, ss, nn in zip(y, s, noisy) if audible(ss) and not torch.equal(nn, ss)]
    model.train()
    return float(loss), float(np.mean(gain)), float(competing_db), float(speech_db), float(noise_db)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--state", type=int, default=256)
    parser.add_argument("--steps", type=int, default=6000, help="stop after this many steps in all")
    parser.add_argument("--batch", type=int, default=12)
    parser.add_argument("--lr", type=float, default=1e-3)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--sisdr-weight", type=float, default=SISDR_WEIGHT, help="weight of the SI-SDR term")
    parser.add_argument("--stoi-weight", type=float, default=0.0, help="weight of the (differentiable) STOI")
    parser.add_argument("--competing-weight", type=float, default=0.0,
                        help="weight of the competing talker's level after the gains, in dB")
    parser.add_argument("--snr-db", type=float, nargs=2, metavar=("LOW", "HIGH"),
                        help="draw the mixtures' SNR from this range instead of the bench's")
    parser.add_argument("--competing-share", type=float,
                        help="share of the mixtures with a competing talker, instead of the default")
    parser.add_argument("--mask-weight", type=float, default=0.0,
                        help="weight of the outputs' distance from the ideal band mask")
    parser.add_argument("--level-weight", type=float, default=0.0,
                        help="weight of the main talker's squared level change under the gains, in units of 10 dB")
    parser.add_argument("--p-noise-only", type=float, default=data.NOISE_ONLY_SHARE,
                        help=f"share of noise-only examples, up to {data.NOISE_ONLY_MAX:g} (%(default)g)")
    parser.add_argument("--quiet-weight", type=float, default=0.0,
                        help="weight per 10 dB a noise-only example's output stays above --quiet-goal-db of its input")
    parser.add_argument("--quiet-goal-db", type=float, default=QUIET_GOAL_DB,
                        help="noise-only output level relative to the input below which --quiet-weight asks nothing "
                             "(%(default)g)")
    parser.add_argument("--p-host-rate", type=float, default=0.0,
                        help="share of examples as a host at 8, 16 or 24 kHz hands them over, input and targets "
                             "(%(default)s)")
    parser.add_argument("--keep-weight", type=float, default=0.0,
                        help="with --p-host-rate: the full-band examples only ask the network to keep the --init "
                             "network's gains, with this weight; the other terms train on the hosts' examples")
    parser.add_argument("--keep-db", action="store_true",
                        help="with --keep-weight: keep the output instead, the weight counting per dB of distance")
    parser.add_argument("--keep-clean-weight", type=float, default=0.0,
                        help="with --keep-weight: the hosts' examples where the main talker is heard alone also "
                             "ask for the kept network's output, with this weight")
    parser.add_argument("--quiet-weight-8k", type=float,
                        help="with --keep-weight: --quiet-weight for the examples from a host at 8 kHz")
    parser.add_argument("--quiet-weight-16k", type=float,
                        help="with --keep-weight: --quiet-weight for the examples from a host at 16 kHz")
    parser.add_argument("--keep-from", help="with --keep-weight: a checkpoint or model folder whose network the "
                                            "full-band examples keep, instead of --init's")
    parser.add_argument("--seconds", type=float, help="length of the training mixtures, instead of the default")
    parser.add_argument("--name", help="checkpoint folder name (default s<state>)")
    parser.add_argument("--init", help="checkpoint whose weights start a new run when the folder holds none")
    args = parser.parse_args()
    if not 0 <= args.p_noise_only <= data.NOISE_ONLY_MAX:
        parser.error(f"--p-noise-only must be within 0..{data.NOISE_ONLY_MAX:g}")
    if args.keep_weight and not (args.init and args.p_host_rate > 0):
        parser.error("--keep-weight needs --init and --p-host-rate")
    host_quiet_weights = {rate: weight for rate, weight in [(8000, args.quiet_weight_8k),
                                                            (16000, args.quiet_weight_16k)] if weight is not None}
    if (args.keep_db or args.keep_from or args.keep_clean_weight or host_quiet_weights) and not args.keep_weight:
        parser.error("--keep-db, --keep-from, --keep-clean-weight and --quiet-weight-8k/16k need --keep-weight")
    torch.set_num_threads(args.threads)
    torch.manual_seed(SEED)
    folder = CHECKPOINTS / (args.name or f"s{args.state}")
    folder.mkdir(parents=True, exist_ok=True)

    norm_path = folder / "normalisation.json"
    if not norm_path.exists() and args.init:
        norm = normalisation_of(pathlib.Path(args.init))
        if norm is not None:
            norm_path.write_text(json.dumps(norm))
    if not norm_path.exists():
        mu, sd = data.normalisation(data.generator("train", SEED))
        norm_path.write_text(json.dumps({"weight_MU": mu.tolist(), "weight_SD": sd.tolist()}))
    norm = json.loads(norm_path.read_text())
    pipe = Pipeline(np.array(norm["weight_MU"]), np.array(norm["weight_SD"]))
    checkpoint = folder / "last.pt"
    model = MiniGru(args.state)
    fresh = args.init and not checkpoint.exists()
    if fresh:
        start = initial_network(args.init)
        if start.state > args.state:
            parser.error(f"--init has state {start.state}, more than --state {args.state}")
        model = start.widened(args.state)
    teacher = initial_network(args.keep_from or args.init).eval() if args.keep_weight else None
    optimiser = torch.optim.Adam(model.parameters(), lr=args.lr)
    step, elapsed, seconds_seen = 0, 0.0, 0.0
    if checkpoint.exists():
        state = torch.load(checkpoint)
        model.load_state_dict(state["model"])
        optimiser.load_state_dict(state["optimiser"])
        step, elapsed, seconds_seen = state["step"], state["elapsed"], state.get("seconds_seen", 0.0)
        print(f"resumed at step {step} ({elapsed / 60:.1f} min)", flush=True)

    val_gen = data.generator("validation", VALIDATION_SEED)
    val_batch = [torch.from_numpy(np.stack(x)) for x in zip(*(data.example(val_gen, i) for i in range(32)))]
    # The same examples as hosts at lower rates hand them over, each rate reported apart.
    val_rates = {rate: [torch.from_numpy(np.stack(x))
                        for x in zip(*(data.example(val_gen, i, rate=rate) for i in range(VALIDATION_PER_RATE)))]
                 for rate in HOST_RATES} if args.p_host_rate > 0 else {}
    mix = data.TRAIN_MIX
    if args.snr_db:
        mix = dataclasses.replace(mix, snr_db=tuple(args.snr_db))
    if args.competing_share is not None:
        mix = dataclasses.replace(mix, p_competing=args.competing_share)
    if args.seconds:
        mix = dataclasses.replace(mix, seconds=args.seconds)
    loader = torch.utils.data.DataLoader(data.Examples("train", SEED, start=step * args.batch, config=mix,
                                                       noise_only_share=args.p_noise_only,
                                                       host_rate_share=args.p_host_rate,
                                                       with_rate=teacher is not None),
                                         batch_size=args.batch, num_workers=args.workers)
    if step >= args.steps:
        return
    log = open(folder / "log.txt", "a")
    started, last_save, running = time.time() - elapsed, time.time(), []
    terms = dict(sisdr_weight=args.sisdr_weight, stoi_weight=args.stoi_weight, competing_weight=args.competing_weight,
                 mask_weight=args.mask_weight, level_weight=args.level_weight, quiet_weight=args.quiet_weight,
                 quiet_goal_db=args.quiet_goal_db)
    for batch in loader:
        # A warm-up from random weights: full-rate first steps kill the head's ReLUs (constant output).
        warmup = 1.0 if args.init else min(1.0, (step + 1) / WARMUP_STEPS)
        lr = args.lr * warmup * (0.3 + 0.7 * (1 - step / args.steps))
        for group in optimiser.param_groups:
            group["lr"] = lr
        if teacher is None:
            loss, *_ = run(model, pipe, *batch, **terms)
        else:
            loss = step_loss(model, teacher, pipe, batch, args.keep_weight, terms, args.keep_db,
                             args.keep_clean_weight, host_quiet_weights)
        optimiser.zero_grad()
        loss.backward()
        if torch.isfinite(torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)):
            optimiser.step()
        running.append(float(loss))
        step += 1
        seconds_seen += batch[0].shape[0] * batch[0].shape[1] / pipeline.RATE
        elapsed = time.time() - started
        done = step >= args.steps
        if step % 100 == 0 or done:
            val_loss, val_gain, val_competing, val_speech, val_noise = validate(model, pipe, val_batch)
            line = (f"step {step} min {elapsed / 60:.1f} hours {seconds_seen / 3600:.2f} train {np.mean(running):.4f} "
                    f"val {val_loss:.4f} val_sisdr_gain {val_gain:.2f} competing {val_competing:.1f} dB "
                    f"speech {val_speech:+.1f} dB noise alone {val_noise:+.1f} dB lr {lr:.2e}")
            for rate, rate_batch in val_rates.items():
                _, rate_gain, _, rate_speech, rate_noise = validate(model, pipe, rate_batch)
                line += (f"\n  host at {rate // 1000} kHz: val_sisdr_gain {rate_gain:.2f} speech {rate_speech:+.1f} dB "
                         f"noise alone {rate_noise:+.1f} dB")
            print(line, flush=True)
            log.write(line + "\n")
            log.flush()
            running = []
        if time.time() - last_save > 300 or done:
            torch.save({"model": model.state_dict(), "optimiser": optimiser.state_dict(), "step": step,
                        "elapsed": elapsed, "seconds_seen": seconds_seen, "normalisation": norm}, folder / "tmp.pt")
            (folder / "tmp.pt").replace(checkpoint)
            last_save = time.time()
        if done:
            break


if __name__ == "__main__":
    main()
