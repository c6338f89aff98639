"""Trains the speech detector on a cleaner's residual (resumable, stops by step count).

    /usr/bin/python3 -m training.csd_model.train --steps 1100
    /usr/bin/python3 -m training.csd_model.train --cleaner /var/cache/murmo-train/vi/vi3/last.pt --steps 1100

The detector reads what the cleaner removes, so it is trained for one cleaner:
--cleaner is a voice-isolation model folder (default: the committed one) or a
cleaner's training checkpoint (exported once into
/var/cache/murmo-train/csd/cleaners/). The detector's inputs and frame labels
of --examples training mixtures (and 48 validation mixtures) are computed
once with that cleaner and kept in shards next to the checkpoints, in
/var/cache/murmo-train/csd/<name>/ (by default the name is "csd-" and a digest
of the cleaner, so a new cleaner starts a new run; a folder made with another
cleaner is refused). Each step then trains on --batch random excerpts of
--hops hops, the first BURN_IN hops of each only setting the state.
Validation runs the whole mixtures from a zero state, as the engine does.
Labels: 1 where the main talker speaks (see features.labels), 0 elsewhere;
the loss is the binary cross-entropy per frame. Running the same command
again continues from the last checkpoint (and the shards already written).
"""
import argparse
import json
import multiprocessing
import pathlib
import time

import numpy as np
import torch

from ..vi_model import data as vi_data
from . import data
from .network import LayerNormGru

CHECKPOINTS = pathlib.Path("/var/cache/murmo-train/csd")
SEED = 2626
VALIDATION_SEED = 6262
VALIDATION_EXAMPLES = 48
SHARD = 24
BURN_IN = 16
SAVE_EVERY = 50


def write_shard(folder, split, seed, s, cleaner, norm):
    """Computes shard s of a split (SHARD mixtures) into folder, unless it is there."""
    path = folder / f"{split}-{s:04d}.npz"
    if path.exists():
        return
    gen = vi_data.generator(split, seed, config=data.TRAIN_MIX)
    inputs = data.DetectorInputs(np.array(norm["weight_MU"]), np.array(norm["weight_SD"]), cleaner)
    examples = [data.example(gen, s * SHARD + i) for i in range(SHARD)]
    x = inputs(torch.from_numpy(np.stack([e[0] for e in examples])),
               torch.from_numpy(np.stack([e[1] for e in examples])))
    partial = folder / f"{path.stem}.partial"
    with open(partial, "wb") as f:
        np.savez(f, inputs=x.numpy(), labels=np.stack([e[2] for e in examples]))
    partial.replace(path)


def shards(folder, split, seed, count, cleaner, norm, workers):
    """(inputs {N, K, 90}, labels {N, K}) of `count` mixtures of a split, computed shard by shard once
    (by `workers` processes)."""
    jobs = [(folder, split, seed, s, cleaner, norm) for s in range((count + SHARD - 1) // SHARD)]
    if workers > 1:
        with multiprocessing.get_context("spawn").Pool(workers, torch.set_num_threads, (1,)) as pool:
            pool.starmap(write_shard, jobs, chunksize=1)
    for job in jobs:
        write_shard(*job)
    parts = []
    for s in range(len(jobs)):
        with np.load(folder / f"{split}-{s:04d}.npz") as shard:
            parts.append((shard["inputs"], shard["labels"]))
    return np.concatenate([p[0] for p in parts])[:count], np.concatenate([p[1] for p in parts])[:count]


def excerpts(rng, x, y, batch, hops):
    """{batch, hops, 90} inputs and {batch, hops} labels cut at random from the cached mixtures."""
    rows = rng.integers(len(x), size=batch)
    starts = rng.integers(x.shape[1] - hops + 1, size=batch)
    index = starts[:, None] + np.arange(hops)[None, :]
    return torch.from_numpy(x[rows[:, None], index]), torch.from_numpy(y[rows[:, None], index])


def accuracy(logits, labels):
    return float(((logits > 0).float() == labels).float().mean())


def validate(model, x, y):
    model.eval()
    with torch.no_grad():
        logits, _ = model(torch.from_numpy(x), logits=True)
        labels = torch.from_numpy(y)
        result = (float(torch.nn.functional.binary_cross_entropy_with_logits(logits[..., 0], labels)),
                  accuracy(logits[..., 0], labels))
    model.train()
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--steps", type=int, default=1500, help="stop after this many training steps in all")
    parser.add_argument("--examples", type=int, default=3000, help="training mixtures (4 s each)")
    parser.add_argument("--batch", type=int, default=64)
    parser.add_argument("--hops", type=int, default=96, help="hops per training excerpt")
    parser.add_argument("--lr", type=float, default=2e-3)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--workers", type=int, default=1, help="processes computing the cached inputs")
    parser.add_argument("--name", help="run folder (default: csd- and the cleaner's digest)")
    parser.add_argument("--cleaner", default=str(data.MODEL_DIR),
                        help="voice-isolation model folder or cleaner training checkpoint")
    parser.add_argument("--init", help="checkpoint whose weights start a new run when the folder holds none")
    args = parser.parse_args()
    torch.set_num_threads(args.threads)
    torch.manual_seed(SEED)
    cleaner = data.cleaner_folder(args.cleaner, CHECKPOINTS)
    cleaner_id = data.cleaner_id(cleaner)
    folder = CHECKPOINTS / (args.name or f"csd-{cleaner_id}")
    folder.mkdir(parents=True, exist_ok=True)
    id_path = folder / "cleaner.json"
    if not id_path.exists():
        id_path.write_text(json.dumps({"cleaner": str(args.cleaner), "id": cleaner_id}) + "\n")
    if json.loads(id_path.read_text())["id"] != cleaner_id:
        raise SystemExit(f"{folder} holds a detector for another cleaner ({id_path.read_text().strip()}); "
                         "choose another --name")

    norm_path = folder / "normalisation.json"
    if not norm_path.exists():
        mu, sd = data.normalisation(vi_data.generator("train", SEED, config=data.TRAIN_MIX), cleaner)
        norm_path.write_text(json.dumps({"weight_MU": mu.tolist(), "weight_SD": sd.tolist()}))
    norm = json.loads(norm_path.read_text())
    val_x, val_y = shards(folder, "validation", VALIDATION_SEED, VALIDATION_EXAMPLES, cleaner, norm, args.workers)
    train_x, train_y = shards(folder, "train", SEED, args.examples, cleaner, norm, args.workers)

    model = LayerNormGru()
    checkpoint = folder / "last.pt"
    if args.init and not checkpoint.exists():
        model.load_state_dict(torch.load(args.init)["model"])
    optimiser = torch.optim.Adam(model.parameters(), lr=args.lr)
    step, elapsed = 0, 0.0
    if checkpoint.exists():
        state = torch.load(checkpoint)
        model.load_state_dict(state["model"])
        optimiser.load_state_dict(state["optimiser"])
        step, elapsed = state["step"], state["elapsed"]
        print(f"resumed at step {step} ({elapsed / 60:.1f} min)", flush=True)
    seconds = train_x.shape[0] * train_x.shape[1] * data.pipeline.STEP / data.TRAIN_MIX.fs
    log = open(folder / "log.txt", "a")
    started, running = time.time() - elapsed, []
    while step < args.steps:
        rng = np.random.default_rng([SEED, step])
        x, y = excerpts(rng, train_x, train_y, args.batch, args.hops)
        lr = args.lr * min(1.0, (step + 1) / 50) * (0.05 + 0.95 * (1 - step / args.steps))
        for group in optimiser.param_groups:
            group["lr"] = lr
        logits, _ = model(x, logits=True)
        loss = torch.nn.functional.binary_cross_entropy_with_logits(logits[:, BURN_IN:, 0], y[:, BURN_IN:])
        optimiser.zero_grad()
        loss.backward()
        if torch.isfinite(torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)):
            optimiser.step()
        running.append(float(loss))
        step += 1
        elapsed = time.time() - started
        if step % SAVE_EVERY == 0 or step == args.steps:
            val_loss, val_accuracy = validate(model, val_x, val_y)
            line = (f"step {step} min {elapsed / 60:.1f} train {np.mean(running):.4f} val {val_loss:.4f} "
                    f"val_accuracy {val_accuracy:.4f} lr {lr:.2e} (training set {seconds / 3600:.2f} h, "
                    f"seen {step * args.batch * args.hops * data.pipeline.STEP / data.TRAIN_MIX.fs / 3600:.2f} h)")
            print(line, flush=True)
            log.write(line + "\n")
            log.flush()
            running = []
            torch.save({"model": model.state_dict(), "optimiser": optimiser.state_dict(), "step": step,
                        "elapsed": elapsed, "normalisation": norm, "cleaner": str(cleaner),
                        "cleaner_id": cleaner_id}, folder / "tmp.pt")
            (folder / "tmp.pt").replace(checkpoint)


if __name__ == "__main__":
    main()
