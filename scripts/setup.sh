#!/usr/bin/env bash
# From a fresh Debian 12 machine: installs everything and builds the library.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMURMO_BUILD_TESTS=OFF -DMURMO_BUILD_BENCHMARKS=OFF
cmake --build build/release -j "$(nproc)"
echo "Built: $(ls build/release/plugin-murmo-ffi/liborvane.so)"
for mode in nc vi; do
  build/release/examples/orvane_clean_wav samples/noisy.wav "build/release/noisy-cleaned-$mode.wav" --mode "$mode"
done
