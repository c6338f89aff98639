#!/usr/bin/env bash
# Checks scripts/install-deps.sh (path in $1) when a step fails, with its
# functions sourced and the commands that reach the network stubbed: the
# mirror found in apt's source lists, the failing command reported as itself,
# and no temporary folder left behind.
set -uo pipefail

script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs shell code in a fresh bash that has sourced the script, with TMPDIR,
# the download cache and the install folders inside $work.
run() { # code
  rm -rf "$work/tmp" "$work/state"
  mkdir -p "$work/tmp" "$work/state"
  TMPDIR="$work/tmp" bash -c 'source "$1"; CACHE=$2/cache PREFIX=$2/ort OPENBLAS_PREFIX=$2/openblas; eval "$3"' \
    _ "$script" "$work/state" "$1"
}

# debian_mirror on one source file: the expected mirror ("" where none is
# found) and the file's lines.
mirror_cases=(
  "http://deb.debian.org/debian"
  "deb http://deb.debian.org/debian bookworm main"

  "http://mirror.example/debian"
  "deb [arch=amd64] http://mirror.example/debian bookworm main"

  "http://mirror.example/debian"
  "deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] http://mirror.example/debian bookworm main"

  "http://mirror.example/debian"
  "# deb http://old.example/debian bookworm main
deb-src http://source.example/debian bookworm main
deb [arch=amd64] http://security.debian.org/debian-security bookworm-security main
deb http://mirror.example/debian bookworm main"

  "http://deb.debian.org/debian"
  "Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security

Types: deb
URIs: http://deb.debian.org/debian http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"

  ""
  "# deb http://deb.debian.org/debian bookworm main"
)
for ((i = 0; i < ${#mirror_cases[@]}; i += 2)); do
  expected=${mirror_cases[i]}
  printf '%s\n' "${mirror_cases[i + 1]}" > "$work/sources"
  got=$(run "debian_mirror '$work/sources'" 2> "$work/stderr")
  status=$?
  if [ -n "$expected" ]; then
    [ "$status" -eq 0 ] && [ "$got" = "$expected" ] \
      || fail "debian_mirror case $((i / 2)): expected '$expected', got '$got' (status $status)"
  else
    [ "$status" -ne 0 ] && grep -q "no Debian mirror configured" "$work/stderr" \
      || fail "debian_mirror case $((i / 2)): expected no mirror, got '$got' (status $status)"
  fi
done

# A failing command in a step: the step to run, the command stubbed to fail,
# and what else the step needs.
mkdir -p "$work/source/OpenBLAS-0.3.29"
tar -cJf "$work/openblas.tar.xz" -C "$work/source" OpenBLAS-0.3.29
failure_cases=(
  install_onnxruntime apt-get "debian_mirror() { echo http://mirror.example/debian; }"
  install_onnxruntime npm "fetch_ort_headers_deb() { echo /dev/null; }"
  install_openblas make "fetch_openblas_source() { echo '$work/openblas.tar.xz'; }"
)
for ((i = 0; i < ${#failure_cases[@]}; i += 3)); do
  step=${failure_cases[i]} command=${failure_cases[i + 1]} needs=${failure_cases[i + 2]}
  message="$command: stub failure"
  run "$command() { echo '$message' >&2; return 7; }; $needs; $step" > /dev/null 2> "$work/stderr"
  status=$?
  what="$step with $command failing"
  [ "$status" -ne 0 ] || fail "$what: succeeded"
  grep -q "$message" "$work/stderr" || fail "$what: its error is not reported"
  if grep -q "checksum mismatch" "$work/stderr"; then fail "$what: reported as a checksum mismatch"; fi
  left=$(ls -A "$work/tmp")
  [ -z "$left" ] || fail "$what: temporary folders left: $left"
done

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "all cases passed"
