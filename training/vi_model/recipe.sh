#!/bin/sh
# Rebuilds the voice-isolation model folder (models/voice-isolation) from the
# corpus and committed checkpoints: the cleaning network, then the speech
# detector on that network's residual, their exports and the parity fixture.
# Every stage stops by step count and is resumable: run the script again after
# an interruption and each stage continues from its last checkpoint in
# /var/cache/murmo-train (a stage that is complete returns at once).
#
#   sh training/vi_model/recipe.sh                    # the shipped cleaner and detector
#   FROM=models/voice-isolation sh training/vi_model/recipe.sh
#                                                     # cleaner trained on from another model folder
#   CLEANER=keep sh training/vi_model/recipe.sh       # the committed cleaner, only the detector
#
# The cleaner starts from the committed training/vi_model/runs/m128a (trv.thw and
# its normalisation): the runs that made it stopped by minutes, on an earlier loss,
# with a hand edit of the output layer's bias (NOTES.md), so no script remakes them.
# The detector starts from the committed training/csd_model/runs/csd-m128a.pt, the
# checkpoint the shipped detector was trained on from (CSD_INIT names another one;
# CSD_INIT= starts from random weights).
#
# THREADS (default 2) sets the torch threads of each stage, WORKERS (default 3)
# the processes that compute the detector's cached inputs, CSD_EXAMPLES
# (default 9000) and CSD_STEPS (default 2000) the detector's training mixtures
# and steps.
set -eu
cd "$(dirname "$0")/../.."
PY="nice -n 15 /usr/bin/python3"
THREADS=${THREADS:-2}
WORKERS=${WORKERS:-3}
CSD_EXAMPLES=${CSD_EXAMPLES:-9000}
CSD_STEPS=${CSD_STEPS:-2000}
CACHE=/var/cache/murmo-train
FROM=${FROM:-training/vi_model/runs/m128a}
CSD_INIT=${CSD_INIT-training/csd_model/runs/csd-m128a.pt}

if [ "${CLEANER:-train}" != keep ]; then
    COMMON="--state 128 --threads $THREADS --workers 1 --competing-weight 0.1 --level-weight 2"
    # vi3: 2,000 steps from m128a with the speech-level term, on the augmented
    # corpus with its measured rooms.
    $PY -m training.vi_model.train $COMMON --name vi3 --init "$FROM" --steps 2000 --lr 2e-4 --sisdr-weight 0.3
    # The same terms on mixtures with stationary and low-frequency noise (2,400
    # steps from vi3), then 1,200 more with a fifth of the examples noise alone
    # and the noise-only term; the shipped cleaner is 20 % of the way from vi3
    # to that end.
    $PY -m training.vi_model.train $COMMON --name vi-lf --init $CACHE/vi/vi3/last.pt --steps 2400 --lr 2e-4 \
        --sisdr-weight 0.3
    $PY -m training.vi_model.train $COMMON --name vi-lfq --init $CACHE/vi/vi-lf/last.pt --steps 1200 --lr 1.5e-4 \
        --sisdr-weight 0.3 --p-noise-only 0.2 --quiet-weight 0.15
    $PY -m training.vi_model.average $CACHE/vi/vi3/last.pt $CACHE/vi/vi-lfq/last.pt --share 0.2 \
        --out $CACHE/vi/vi-lfq-0.2.pt
    # Hosts at 8, 16 and 24 kHz: 1,200 steps from that cleaner with seven of ten
    # examples as such a host hands them over, a quarter noise alone and the
    # noise-only term at 0.3; the full-band examples only ask for the starting
    # cleaner's gains (--keep-weight). Its checkpoint is committed as
    # training/vi_model/runs/vi-hosts.pt.
    $PY -m training.vi_model.train $COMMON --name vi-hosts --init $CACHE/vi/vi-lfq-0.2.pt --steps 1200 --lr 1e-4 \
        --sisdr-weight 0.3 --p-noise-only 0.25 --quiet-weight 0.3 --p-host-rate 0.7 --keep-weight 100
    $PY -m training.vi_model.export $CACHE/vi/vi-hosts/last.pt
fi

# The speech detector on the exported cleaner's residual; its run folder is
# named after that cleaner, so a new cleaner starts a new detector run.
$PY -m training.csd_model.train --steps "$CSD_STEPS" --examples "$CSD_EXAMPLES" --threads "$THREADS" \
    --workers "$WORKERS" ${CSD_INIT:+--init "$CSD_INIT"}
CSD_RUN=$CACHE/csd/csd-$(/usr/bin/python3 -c "from training.csd_model import data; print(data.cleaner_id(data.MODEL_DIR))")
$PY -m training.csd_model.export "$CSD_RUN/last.pt"
$PY -m training.csd_model.accuracy

$PY -m training.vi_model.parity_fixture
