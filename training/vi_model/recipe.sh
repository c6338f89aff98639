#!/bin/sh
# Rebuilds the voice-isolation model folder (models/voice-isolation) from the
# corpus: the cleaning network, then the speech detector on that network's
# residual, their exports and the parity fixture. Every stage stops by step
# count and is resumable: run the script again after an interruption and each
# stage continues from its last checkpoint in /var/cache/murmo-train (a stage
# that is complete returns at once).
#
#   sh training/vi_model/recipe.sh                    # cleaner from random weights
#   FROM=models/voice-isolation sh training/vi_model/recipe.sh
#                                                     # cleaner fine-tuned from a model folder
#   CLEANER=keep sh training/vi_model/recipe.sh       # the committed cleaner, only the detector
#
# THREADS (default 2) sets the torch threads of each stage.
set -eu
cd "$(dirname "$0")/../.."
PY="nice -n 15 /usr/bin/python3"
THREADS=${THREADS:-2}
CACHE=/var/cache/murmo-train

if [ "${CLEANER:-train}" != keep ]; then
    COMMON="--state 128 --threads $THREADS --workers 1 --competing-weight 0.1 --level-weight 2"
    if [ -z "${FROM:-}" ]; then
        # From random weights: a warm-up of the learning rate, the SI-SDR term at 0.3.
        $PY -m training.vi_model.train $COMMON --name r128s1 --steps 8000 --lr 1e-3 --sisdr-weight 0.3
        FROM=$CACHE/vi/r128s1/last.pt
    fi
    # The shipped cleaner: 2,000 steps from the first round's network with the
    # speech-level term, on the augmented corpus with its measured rooms.
    $PY -m training.vi_model.train $COMMON --name vi3 --init "$FROM" --steps 2000 --lr 2e-4 --sisdr-weight 0.3
    $PY -m training.vi_model.export $CACHE/vi/vi3/last.pt
fi

# The speech detector on the exported cleaner's residual.
$PY -m training.csd_model.train --name csd120 --steps 1100 --examples 3000 --threads "$THREADS"
$PY -m training.csd_model.export $CACHE/csd/csd120/last.pt

$PY -m training.vi_model.parity_fixture
