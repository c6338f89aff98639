#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs each one for a short
# fixed time on its seed corpus and the inputs earlier runs kept, so that
# regressions in the parsers surface. Any crash, leak, timeout or allocation
# above the limit fails the run; the offending input is kept in
# build/fuzz/artifacts.
#
# usage: scripts/fuzz-smoke.sh [seconds per target, default 20] [target...]
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

SECONDS_PER_TARGET=${1:-20}
shift || true
BUILD=build/fuzz
MEMORY_LIMIT_MB=256

# Target name and its dictionary under fuzz/.
TARGETS=(
  "cask_reader json_keys.dict"
  "cask_config_reader json_keys.dict"
  "weight weight.dict"
  "onnx_network -"
  "native_network weight.dict"
  "classic_config json_keys.dict"
  "df_config json_keys.dict"
  "ffi_arguments -"
)

# AddressSanitizer keeps freed blocks in a quarantine of 256 MB by default,
# which alone fills the memory limit after enough runs; 32 MB still catches
# uses after free within a run.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:quarantine_size_mb=32"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp"

echo "=== fuzz build ==="
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DMURMO_BUILD_FUZZERS=ON -DMURMO_BUILD_TESTS=OFF -DMURMO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target murmo_fuzzers

mkdir -p "$BUILD/artifacts" "$BUILD/logs"
failed=()
for entry in "${TARGETS[@]}"; do
  read -r name dictionary <<<"$entry"
  if [[ $# -gt 0 && ! " $* " =~ " $name " ]]; then
    continue
  fi
  corpus="$BUILD/corpus/$name"
  mkdir -p "$corpus"
  options=(-max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb="$MEMORY_LIMIT_MB"
           -malloc_limit_mb="$MEMORY_LIMIT_MB" -timeout=10 -print_final_stats=1
           -artifact_prefix="$BUILD/artifacts/$name-")
  if [[ $dictionary != - ]]; then
    options+=(-dict="fuzz/$dictionary")
  fi
  log="$BUILD/logs/$name.log"
  echo "=== fuzz $name (${SECONDS_PER_TARGET} s) ==="
  if "$BUILD/fuzz/fuzz_$name" "${options[@]}" "$corpus" "$BUILD/fuzz/seeds/$name" >"$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" || true
  else
    tail -n 60 "$log"
    failed+=("$name")
  fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz smoke failed: ${failed[*]} (inputs in $BUILD/artifacts)"
  exit 1
fi
echo "fuzz smoke passed"
