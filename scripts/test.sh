#!/usr/bin/env bash
# Builds the project and runs every test twice: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer; then the multi-threaded
# stress test alone under ThreadSanitizer; then runs every fuzz target
# briefly. Any failure or sanitizer report fails the run.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
bash scripts/install-deps.sh

JOBS=$(nproc)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp"

run_variant() { # name, extra cmake arguments...
  local name=$1; shift
  echo "=== $name build ==="
  cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "build/$name" -j "$JOBS"
  ctest --test-dir "build/$name" --output-on-failure -j "$JOBS"
}

run_variant test
run_variant sanitize -DMURMO_SANITIZE=ON -DMURMO_BUILD_BENCHMARKS=OFF

# ThreadSanitizer: only the stress test and the library it loads, on two
# cores, the fewest a host machine is expected to have.
echo "=== thread-sanitizer stress test ==="
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMURMO_SANITIZE_THREAD=ON \
  -DMURMO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/tsan -j "$JOBS" --target ffi_stress_tests
TWO_CPUS=$(/usr/bin/python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" MURMO_STRESS_SECONDS=30 \
  taskset -c "$TWO_CPUS" build/tsan/tests/plugin-murmo-ffi/ffi_stress_tests
bash scripts/fuzz-smoke.sh
