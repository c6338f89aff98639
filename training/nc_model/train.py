"""Trains the noise-cancellation network through the differentiable pipeline.

    /usr/bin/python3 -m training.nc_model.train --steps 20000 --procs 3

Each of --procs processes runs one thread on its own share of the batch;
gradients are averaged across them. The run stops after --steps steps; the
learning rate follows a cosine over them. A checkpoint (model, optimiser,
step, audio seen) is written every few minutes to --dir and training resumes
from it when started again, on this machine or another; every
--snapshot-steps the weights are kept as step<N>.pt and the speech level of
clean validation items is measured (`level_check`). --init starts a new run
(fresh optimiser and schedule) from trained weights. With --keep and
--p-host-rate, only the excerpts from a host at a lower rate train on the
loss; the full-band ones ask for --keep's output, so that what the network
does with full-band input stays while it learns the hosts' empty bands.
"""
import argparse
import math
import os
import pathlib
import time

import numpy as np
import torch
import torch.distributed as dist
import torch.multiprocessing as mp

from ..mixing.host_rate import band_limited_batch
from . import level_check
from . import loss as losses
from . import pipeline
from .mixtures import DEFAULT_DIR, MixturePool
from .model import NETWORKS, NcNet, from_weights, weights

CHECKPOINT_DIR = pathlib.Path("/var/cache/murmo-train/nc2")
FULL_SCALE = 32768.0
REMIX_SNR_DB = (-7.0, 25.0)


def excerpts(pool, rng, size, n):
    """Random excerpts of n samples: noisy, target and the mixtures they come from."""
    picks = rng.integers(len(pool), size=size)
    starts = rng.integers(pool.noisy.shape[1] - n + 1, size=size)
    noisy = np.stack([pool.noisy[i, s:s + n] for i, s in zip(picks, starts)]).astype(np.float32)
    target = np.stack([pool.target[i, s:s + n] for i, s in zip(picks, starts)]).astype(np.float32)
    return noisy, target, picks


def remix(noisy, target, pool, rng, p_remix, snr_db=REMIX_SNR_DB):
    """Gives a p_remix share of the excerpts the noise of another mixture at a fresh SNR.

    The pool holds a fixed number of mixtures; pairing every talker with every
    noise at any SNR multiplies what a long run sees.
    """
    chosen = np.flatnonzero(rng.random(len(noisy)) < p_remix)
    if chosen.size == 0:
        return noisy
    donor_noisy, donor_target, _ = excerpts(pool, rng, chosen.size, noisy.shape[1])
    noise = donor_noisy - donor_target
    speech_power = np.mean(target[chosen] ** 2, -1, keepdims=True)
    noise_power = np.mean(noise ** 2, -1, keepdims=True)
    snr = rng.uniform(*snr_db, size=(chosen.size, 1))
    usable = (speech_power > 1e-8) & (noise_power > 1e-10)
    gain = np.where(usable, np.sqrt(speech_power / np.maximum(noise_power, 1e-10) / 10 ** (snr / 10)), 0)
    noisy = noisy.copy()
    noisy[chosen] = np.where(usable, target[chosen] + gain * noise, noisy[chosen])
    return noisy


def batch(pool, rng, size, hops, p_noise_only, p_clean, p_remix=0.0, p_host_rate=0.0):
    """Random excerpts [size, hops·HOP]: noisy, target (16-bit scale), bandwidth, host rate; a p_host_rate share
    of them as a host at 8, 16 or 24 kHz hands them to the library (`host_rate`), the others with rate 0."""
    noisy, target, picks = excerpts(pool, rng, size, hops * pipeline.HOP)
    noisy = remix(noisy, target, pool, rng, p_remix)
    kind = rng.random(size)
    noise_only, clean = kind < p_noise_only, kind > 1 - p_clean
    noisy[noise_only] -= target[noise_only]
    target[noise_only] = 0
    noisy[clean] = target[clean]
    gain = 10 ** (rng.uniform(-10, 10, size=(size, 1)) / 20)
    peak = np.abs(noisy).max(-1, keepdims=True) * gain
    gain = np.where(peak > 0.99, gain * 0.99 / np.maximum(peak, 1e-9), gain)
    scale = (FULL_SCALE * gain).astype(np.float32)
    noisy, target, bandwidth, hosts = band_limited_batch(noisy * scale, target * scale, pool.bandwidth[picks], rng,
                                                         p_host_rate)
    return torch.from_numpy(noisy), torch.from_numpy(target), torch.from_numpy(bandwidth), torch.from_numpy(hosts)


def step_loss(net, teacher, noisy, target, bandwidth, hosts, window, args):
    """The step's loss and its parts. With a `teacher`, the full-band excerpts only ask for the teacher's output
    (spectral distance, weighted by args.keep_weight) and the loss's terms train on the hosts' excerpts."""
    usable = noisy.shape[-1] - pipeline.HOP  # the last hop lacks its second frame
    output = pipeline.run(net, noisy, window=window)[:, :usable]
    trained = hosts > 0 if teacher is not None else torch.ones_like(hosts, dtype=torch.bool)
    value, parts = output.new_zeros(()), [output.new_zeros(()) for _ in range(5)]
    if trained.any():
        value, parts = losses.loss(output[trained], target[trained, :usable], noisy[trained, :usable],
                                   bandwidth[trained], pipeline.RATE, args.sisdr_weight, args.level_weight,
                                   args.stoi_weight, args.quiet_weight)
    kept = ~trained
    if kept.any():
        with torch.no_grad():
            goal = pipeline.run(teacher, noisy[kept], window=window)[:, :usable]
        value = value + args.keep_weight * losses.keep_distance_db(output[kept], goal, noisy[kept, :usable])
    return value, parts


def learning_rate(base, fraction, warmup=0.02):
    if fraction < warmup:
        return base * fraction / warmup
    return base * (0.05 + 0.95 * 0.5 * (1 + math.cos(math.pi * min(1.0, (fraction - warmup) / (1 - warmup)))))


def _worker(rank, args):
    torch.set_num_threads(1)
    os.environ.update(MASTER_ADDR="127.0.0.1", MASTER_PORT=str(args.port))
    dist.init_process_group("gloo", rank=rank, world_size=args.procs)
    torch.manual_seed(0)
    folder = pathlib.Path(args.dir)
    checkpoint = folder / "checkpoint.pt"
    state = torch.load(checkpoint) if checkpoint.exists() else None
    net = from_weights(state or torch.load(args.init)) if state or args.init else NcNet(NETWORKS[args.network])
    optimiser = torch.optim.AdamW(net.parameters(), lr=args.lr, weight_decay=1e-4)
    step, elapsed, seconds_seen = 0, 0.0, 0.0
    if state:
        optimiser.load_state_dict(state["optimiser"])
        step, elapsed, seconds_seen = state["step"], state["elapsed"], state["seconds_seen"]
    teacher = from_weights(torch.load(args.keep)).eval() if args.keep else None
    pool = MixturePool(args.mixtures)
    items = level_check.items() if rank == 0 else None
    rng = np.random.default_rng([step, rank])
    params = [p for p in net.parameters()]
    window = torch.from_numpy(pipeline.vorbis_window())
    seconds_per_step = args.procs * args.batch * args.hops * pipeline.HOP / pipeline.RATE
    started, last_save, log = time.time() - elapsed, time.time(), []
    while step < args.steps:
        lr = learning_rate(args.lr, step / args.steps)
        for group in optimiser.param_groups:
            group["lr"] = lr
        value, parts = step_loss(net, teacher, *batch(pool, rng, args.batch, args.hops, args.p_noise_only,
                                                      args.p_clean, args.p_remix, args.p_host_rate), window, args)
        optimiser.zero_grad()
        value.backward()
        flat = torch.cat([p.grad.flatten() for p in params])
        dist.all_reduce(flat)
        flat /= args.procs
        offset = 0
        for p in params:
            p.grad.copy_(flat[offset:offset + p.numel()].view_as(p))
            offset += p.numel()
        if torch.isfinite(torch.nn.utils.clip_grad_norm_(params, 1.0)):  # the same on every process
            optimiser.step()
        step += 1
        seconds_seen += seconds_per_step
        log.append([t.item() for t in parts])
        if rank == 0 and step % 20 == 0:
            s, d, g, i, r = np.mean(log, 0)
            print(f"step {step} {(time.time() - started) / 60:.1f} min {seconds_seen / 3600:.1f} h lr {lr:.2e} "
                  f"spectral {s:.4f} si-sdr {d:.2f} level-error {g:.2f} dB stoi {i:.3f} "
                  f"noise-only residual {r:.1f} dB", flush=True)
            log = []
        if rank == 0 and (time.time() - last_save > args.save_minutes * 60 or step == args.steps):
            _save(net, optimiser, step, time.time() - started, seconds_seen, checkpoint)
            last_save = time.time()
        if rank == 0 and (step % args.snapshot_steps == 0 or step == args.steps):
            torch.save(weights(net), folder / f"step{step}.pt")
            print(f"step {step} clean-speech level: {level_check.report(net, items)}", flush=True)
    if rank == 0:
        torch.save(weights(net), folder / "final.pt")
        print(f"finished after {step} steps, {(time.time() - started) / 60:.1f} min, "
              f"{seconds_seen / 3600:.1f} h of audio", flush=True)
    dist.destroy_process_group()


def _save(net, optimiser, step, elapsed, seconds_seen, path):
    tmp = path.with_suffix(".tmp")
    torch.save({**weights(net), "optimiser": optimiser.state_dict(), "step": step, "elapsed": elapsed,
                "seconds_seen": seconds_seen}, tmp)
    tmp.replace(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--steps", type=int, default=20000, help="steps of the whole run (%(default)s)")
    parser.add_argument("--procs", type=int, default=3, help="processes, one thread each (%(default)s)")
    parser.add_argument("--batch", type=int, default=8, help="excerpts per process and step (%(default)s)")
    parser.add_argument("--hops", type=int, default=133, help="excerpt length in hops (%(default)s)")
    parser.add_argument("--lr", type=float, default=2e-3)
    parser.add_argument("--p-noise-only", type=float, default=0.08)
    parser.add_argument("--p-clean", type=float, default=0.08)
    parser.add_argument("--p-remix", type=float, default=0.0,
                        help="share of excerpts whose noise comes from another mixture at a new SNR (%(default)s)")
    parser.add_argument("--p-host-rate", type=float, default=0.0,
                        help="share of excerpts as a host at 8, 16 or 24 kHz hands them over, input and target "
                             "(%(default)s)")
    parser.add_argument("--save-minutes", type=float, default=3.0)
    parser.add_argument("--snapshot-steps", type=int, default=500)
    parser.add_argument("--port", type=int, default=29512)
    parser.add_argument("--dir", default=str(CHECKPOINT_DIR))
    parser.add_argument("--mixtures", default=str(DEFAULT_DIR))
    parser.add_argument("--network", choices=sorted(NETWORKS), default="grouped",
                        help="configuration of a network started from random weights (%(default)s)")
    parser.add_argument("--init", help="weights (and network configuration) to start from when --dir holds no "
                                       "checkpoint (fine-tuning)")
    parser.add_argument("--sisdr-weight", type=float, default=losses.SISDR_WEIGHT,
                        help="weight of the SI-SDR term per dB (%(default)s)")
    parser.add_argument("--level-weight", type=float, default=losses.LEVEL_WEIGHT,
                        help="weight of the squared level error in units of 10 dB (%(default)s)")
    parser.add_argument("--stoi-weight", type=float, default=losses.STOI_WEIGHT,
                        help="weight of the (differentiable) STOI of speech items (%(default)s)")
    parser.add_argument("--quiet-weight", type=float, default=losses.QUIET_WEIGHT,
                        help="weight per 10 dB a noise-only item's output stays above "
                             f"{losses.QUIET_GOAL_DB:g} dB of its input (%(default)s)")
    parser.add_argument("--keep", help="weights whose output the full-band excerpts ask for (with --p-host-rate: "
                                       "the hosts' excerpts learn, full-band input keeps what these weights do)")
    parser.add_argument("--keep-weight", type=float, default=1.0,
                        help="weight, per dB, of the distance from --keep's output (%(default)s)")
    args = parser.parse_args()
    if args.keep and not args.p_host_rate > 0:
        parser.error("--keep needs --p-host-rate")
    pathlib.Path(args.dir).mkdir(parents=True, exist_ok=True)
    mp.spawn(_worker, args=(args,), nprocs=args.procs)


if __name__ == "__main__":
    main()
