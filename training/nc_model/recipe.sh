#!/usr/bin/env bash
# Rebuilds the shipped noise-cancellation network from the corpus and a
# committed checkpoint: the training mixtures, the training runs, the export
# the build packs.
#
#     training/nc_model/recipe.sh
#
# Every stage is cached or resumable: after an interruption, run it again and
# it carries on where it stopped (runs stop by step count and resume from
# their checkpoints). MURMO_TRAIN moves the runs (default
# /var/cache/murmo-train/nc2); the corpus is built or reused by
# training.corpus. Runs in the foreground at low priority (nice): the
# mixtures in five processes, each training run in the processes its stage
# gives, one thread each.
# A continuation of the shipped network starts from its weights:
# train --init models/noise-cancellation/nc_model.pt.
set -euo pipefail

cd "$(dirname "$0")/../.."
PYTHON=/usr/bin/python3
RUNS=${MURMO_TRAIN:-/var/cache/murmo-train/nc2}
MIXTURES=$RUNS/mixtures

train() {
    nice -n 15 "$PYTHON" -m training.nc_model.train --procs 3 --mixtures "$MIXTURES" \
        --sisdr-weight 0.1 --stoi-weight 5 --quiet-weight 0.3 --p-noise-only 0.12 "$@"
}

"$PYTHON" -m training.corpus
if [ ! -f "$MIXTURES/done.json" ]; then
    nice -n 10 "$PYTHON" -m training.nc_model.mixtures --count 16000 --jobs 5 --out "$MIXTURES"
fi

# Starts from the committed training/nc_model/runs/wide-level.pt (the wide network
# trained with the speech-level term): the runs that made it stopped by minutes, on
# an earlier corpus and loss (HISTORY.md), so no step count remakes them.
# The level and noise-only terms together.
train --procs 5 --init training/nc_model/runs/wide-level.pt --steps 1400 --lr 3e-4 --level-weight 0.2 --quiet-weight 1.0 \
    --snapshot-steps 350 --dir "$RUNS/wide-quiet"
# Half of the excerpts remixed (another mixture's noise at a fresh SNR) and a
# stronger noise-only term; the next stage starts halfway between this
# stage's weights and the last one's.
train --procs 5 --init "$RUNS/wide-quiet/final.pt" --steps 3500 --lr 5e-4 --level-weight 0.2 --quiet-weight 2.0 \
    --p-remix 0.5 --dir "$RUNS/wide-remix"
"$PYTHON" -m training.nc_model.average "$RUNS/wide-quiet/final.pt" "$RUNS/wide-remix/final.pt" --share 0.5 \
    --out "$RUNS/halfway.pt"
# Excerpts of 4 s (260 hops, the mixtures' whole length) instead of 2 s, with
# the same audio per step: the states and the level history run on past the
# point where the history drops its starting value, as in a stream.
train --procs 5 --batch 4 --hops 260 --init "$RUNS/halfway.pt" --steps 1500 --lr 3e-4 --level-weight 0.2 \
    --quiet-weight 1.0 --p-remix 0.5 --snapshot-steps 250 --dir "$RUNS/wide-long"
# A second run of the same from its end, with a schedule of its own; the next
# stage starts halfway between the two runs' ends.
train --procs 5 --batch 4 --hops 260 --init "$RUNS/wide-long/final.pt" --steps 2000 --lr 3e-4 --level-weight 0.2 \
    --quiet-weight 1.0 --p-remix 0.5 --dir "$RUNS/wide-long-2"
"$PYTHON" -m training.nc_model.average "$RUNS/wide-long/final.pt" "$RUNS/wide-long-2/final.pt" --share 0.5 \
    --out "$RUNS/long-halfway.pt"
# A quarter of the excerpts noise alone (twice the share), with the SI-SDR
# term at 0.3 to hold the speech that closing on quiet input would take.
train --procs 5 --batch 4 --hops 260 --init "$RUNS/long-halfway.pt" --steps 1200 --lr 2e-4 --level-weight 0.2 \
    --quiet-weight 1.0 --p-noise-only 0.25 --sisdr-weight 0.3 --p-remix 0.5 --snapshot-steps 400 \
    --dir "$RUNS/wide-long-quiet"

# Stationary and low-frequency noise (rumble, engines, fans, hum, deep
# coloured noise; the low-frequency recordings drawn more often), which the
# mixture pool above holds: the last stage's terms, on from its weights.
train --procs 5 --batch 4 --hops 260 --init "$RUNS/wide-long-quiet/final.pt" --steps 1500 --lr 2e-4 --level-weight 0.2 \
    --quiet-weight 1.0 --p-noise-only 0.25 --sisdr-weight 0.3 --p-remix 0.5 --snapshot-steps 300 \
    --dir "$RUNS/wide-lf"

# Every host rate: half of the excerpts reach the pipeline as a host at 8, 16 or
# 24 kHz hands them over (input and target band-limited, back at 32 kHz through
# the engine's converter), with the last stage's terms, on from its weights.
train --procs 5 --batch 4 --hops 260 --init "$RUNS/wide-lf/final.pt" --steps 1800 --lr 2e-4 --level-weight 0.2 \
    --quiet-weight 1.0 --p-noise-only 0.25 --sisdr-weight 0.3 --p-remix 0.5 --p-host-rate 0.5 --snapshot-steps 300 \
    --dir "$RUNS/wide-rates"
# 600 steps on with 35 % of the excerpts noise alone and the noise-only term
# doubled; the weights 30 % of the way from wide-rates to that end
# (noise alone back to the level before the host rates, every rate above 18 dB).
train --procs 5 --batch 4 --hops 260 --init "$RUNS/wide-rates/final.pt" --steps 600 --lr 1e-4 --level-weight 0.2 \
    --quiet-weight 2.0 --p-noise-only 0.35 --sisdr-weight 0.3 --p-remix 0.5 --p-host-rate 0.5 --snapshot-steps 200 \
    --dir "$RUNS/wide-rates-quiet"
"$PYTHON" -m training.nc_model.average "$RUNS/wide-rates/final.pt" "$RUNS/wide-rates-quiet/final.pt" --share 0.3 \
    --out "$RUNS/rates-quiet-0.3.pt"

# Holding the full-band output: from those weights, the hosts' excerpts train
# on the loss while the full-band ones only ask for wide-lf's output (--keep;
# the energy of the difference in dB, --keep-weight per dB), the noise-only
# share and term raised stage by stage until every host rate lowers noise
# alone by 18 dB.
keep() {
    train --batch 4 --hops 260 --lr 1e-4 --level-weight 0.2 --sisdr-weight 0.3 --stoi-weight 0 --p-remix 0.5 \
        --keep "$RUNS/wide-lf/final.pt" "$@"
}
keep --procs 4 --init "$RUNS/rates-quiet-0.3.pt" --steps 600 --keep-weight 0.3 --quiet-weight 2.0 \
    --p-noise-only 0.35 --p-host-rate 0.6 --snapshot-steps 200 --dir "$RUNS/kd-q"
keep --procs 4 --init "$RUNS/kd-q/final.pt" --steps 900 --keep-weight 0.6 --quiet-weight 3.0 --p-noise-only 0.4 \
    --p-host-rate 0.6 --snapshot-steps 300 --dir "$RUNS/kd-q2"
keep --procs 4 --init "$RUNS/kd-q2/final.pt" --steps 900 --keep-weight 0.6 --quiet-weight 4.0 --p-noise-only 0.45 \
    --p-host-rate 0.7 --snapshot-steps 300 --dir "$RUNS/kd-q3"
keep --procs 6 --init "$RUNS/kd-q3/final.pt" --steps 900 --keep-weight 0.6 --quiet-weight 5.0 --p-noise-only 0.5 \
    --p-host-rate 0.7 --snapshot-steps 300 --dir "$RUNS/kd-q4"
# The shipped weights are 65 % of the way from kd-q3 to kd-q4.
"$PYTHON" -m training.nc_model.average "$RUNS/kd-q3/final.pt" "$RUNS/kd-q4/final.pt" --share 0.65 \
    --out "$RUNS/kd-q34.pt"

# The graph the build packs, its large products in int8 (the gain layer's in
# float); the build makes the container and the parity fixture from it.
"$PYTHON" -m training.nc_model.export --weights "$RUNS/kd-q34.pt"
