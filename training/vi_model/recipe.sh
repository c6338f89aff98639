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
    # Hosts at 8, 16 and 24 kHz: seven of ten examples as such a host hands them
    # over, a share noise alone with the noise-only term (--quiet-weight-8k and
    # --quiet-weight-16k give those hosts their own weight). The full-band
    # examples only ask for vi-lfq-0.2's output, per dB of distance (--keep-db,
    # W = --keep-weight), and so do the hosts' examples where the talker is
    # heard alone (--keep-clean-weight). Two lines from vi-lfq-0.2 meet in
    # weight averages; the shipped cleaner's checkpoint is committed as
    # training/vi_model/runs/vi-y20-k15.pt.
    HOSTS="$COMMON --lr 1e-4 --p-host-rate 0.7 --keep-db --keep-from $CACHE/vi/vi-lfq-0.2.pt"
    # The first line: loosely held (kd-h), then the hosts' clean speech held
    # (kc-b), two noise-only weights for the 8 kHz host averaged (kc-b4, kc-b2),
    # the 16 kHz host's own weight (q16-a) and a larger SI-SDR weight (q16-j,
    # and q16-k at a lower learning rate).
    $PY -m training.vi_model.train $HOSTS --name vi-kd-h --init $CACHE/vi/vi-lfq-0.2.pt --steps 1200 \
        --keep-weight 0.03 --sisdr-weight 0.6 --p-noise-only 0.3 --quiet-weight 0.6
    $PY -m training.vi_model.train $HOSTS --name vi-kc-b --init $CACHE/vi/vi-kd-h/last.pt --steps 1200 \
        --keep-weight 0.1 --keep-clean-weight 0.3 --sisdr-weight 0.6 --p-noise-only 0.35 --quiet-weight 1.5
    $PY -m training.vi_model.train $HOSTS --name vi-kc-b4 --init $CACHE/vi/vi-kc-b/last.pt --steps 1000 \
        --keep-weight 0.1 --keep-clean-weight 0.3 --sisdr-weight 0.6 --p-noise-only 0.4 --quiet-weight 1.5 \
        --quiet-weight-8k 4
    $PY -m training.vi_model.train $HOSTS --name vi-kc-b2 --init $CACHE/vi/vi-kc-b/last.pt --steps 1000 \
        --keep-weight 0.1 --keep-clean-weight 0.3 --sisdr-weight 0.6 --p-noise-only 0.45 --quiet-weight 2.5 \
        --quiet-weight-8k 5
    $PY -m training.vi_model.average $CACHE/vi/vi-kc-b4/last.pt $CACHE/vi/vi-kc-b2/last.pt --share 0.3 \
        --out $CACHE/vi/b4-b2-0.3.pt
    $PY -m training.vi_model.train $HOSTS --name vi-q16-a --init $CACHE/vi/b4-b2-0.3.pt --steps 800 \
        --keep-weight 0.1 --keep-clean-weight 0.3 --sisdr-weight 1 --p-noise-only 0.4 --quiet-weight 1.5 \
        --quiet-weight-8k 4 --quiet-weight-16k 3
    $PY -m training.vi_model.train $HOSTS --name vi-q16-j --init $CACHE/vi/vi-q16-a/last.pt --steps 600 --lr 5e-5 \
        --keep-weight 0.1 --keep-clean-weight 1 --sisdr-weight 2.5 --p-noise-only 0.4 --quiet-weight 1.5 \
        --quiet-weight-8k 6 --quiet-weight-16k 3
    $PY -m training.vi_model.train $HOSTS --name vi-q16-k --init $CACHE/vi/vi-q16-a/last.pt --steps 500 --lr 2e-5 \
        --keep-weight 0.1 --keep-clean-weight 1 --sisdr-weight 2.5 --p-noise-only 0.4 --quiet-weight 1.5 \
        --quiet-weight-8k 6 --quiet-weight-16k 3
    $PY -m training.vi_model.average $CACHE/vi/vi-q16-a/last.pt $CACHE/vi/vi-q16-j/last.pt --share 0.35 \
        --out $CACHE/vi/qa-qj-0.35.pt
    # The second line, held with W = 0.3 from its start: kq-a and kq-a4 learn
    # the hosts, q16-o holds their clean speech, q16-p gives each host its own
    # noise-only weight.
    $PY -m training.vi_model.train $HOSTS --name vi-kq-a --init $CACHE/vi/vi-lfq-0.2.pt --steps 1200 \
        --keep-weight 0.3 --sisdr-weight 0.6 --p-noise-only 0.35 --quiet-weight 2
    $PY -m training.vi_model.train $HOSTS --name vi-kq-a4 --init $CACHE/vi/vi-kq-a/last.pt --steps 900 \
        --keep-weight 0.3 --sisdr-weight 1 --p-noise-only 0.45 --quiet-weight 3
    $PY -m training.vi_model.train $HOSTS --name vi-q16-o --init $CACHE/vi/vi-kq-a4/last.pt --steps 800 \
        --keep-weight 0.3 --keep-clean-weight 1 --sisdr-weight 1.5 --p-noise-only 0.4 --quiet-weight 1.5 \
        --quiet-weight-8k 5 --quiet-weight-16k 3.5
    $PY -m training.vi_model.train $HOSTS --name vi-q16-p --init $CACHE/vi/vi-q16-o/last.pt --steps 800 \
        --keep-weight 0.1 --keep-clean-weight 1 --sisdr-weight 1.5 --p-noise-only 0.45 --quiet-weight 2 \
        --quiet-weight-8k 6 --quiet-weight-16k 4.5
    # x40 is 40 % of the way from the first line's end to q16-p, y20 a fifth
    # of the way from x40 back to q16-a, and the shipped cleaner (y20-k15)
    # 15 % of the way from y20 to q16-k.
    $PY -m training.vi_model.average $CACHE/vi/qa-qj-0.35.pt $CACHE/vi/vi-q16-p/last.pt --share 0.4 \
        --out $CACHE/vi/x40.pt
    $PY -m training.vi_model.average $CACHE/vi/x40.pt $CACHE/vi/vi-q16-a/last.pt --share 0.2 \
        --out $CACHE/vi/y20.pt
    $PY -m training.vi_model.average $CACHE/vi/y20.pt $CACHE/vi/vi-q16-k/last.pt --share 0.15 \
        --out $CACHE/vi/y20-k15.pt
    $PY -m training.vi_model.export $CACHE/vi/y20-k15.pt
fi

# The speech detector on the exported cleaner's residual; its run folder is
# named after that cleaner, so a new cleaner starts a new detector run.
$PY -m training.csd_model.train --steps "$CSD_STEPS" --examples "$CSD_EXAMPLES" --threads "$THREADS" \
    --workers "$WORKERS" ${CSD_INIT:+--init "$CSD_INIT"}
CSD_RUN=$CACHE/csd/csd-$(/usr/bin/python3 -c "from training.csd_model import data; print(data.cleaner_id(data.MODEL_DIR))")
$PY -m training.csd_model.export "$CSD_RUN/last.pt"
$PY -m training.csd_model.accuracy

$PY -m training.vi_model.parity_fixture
