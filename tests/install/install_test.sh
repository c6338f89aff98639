#!/usr/bin/env bash
# Installs the built library to a temporary prefix, builds a host outside the
# source tree with only the installed header, pkg-config file and library,
# runs it on a sample, and checks that the installed library's RUNPATH holds
# no absolute directory and that ONNX Runtime is found beside it.
#
# usage: install_test.sh BUILD_DIR HOST_SOURCE SAMPLE_WAV
set -euo pipefail

build=$1 host_source=$2 sample=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
mkdir "$work/host"
cp "$host_source" "$work/host/host.c"
cd "$work/host"

export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$work/prefix" -name orvane.pc)")
libdir=$(pkg-config --variable=libdir orvane)
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic-errors -Werror host.c $(pkg-config --cflags --libs orvane) -lm \
  -Wl,-rpath,"$libdir" -o host
./host "$sample"

library=$libdir/liborvane.so
runpath=$(readelf -d "$library" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
echo "installed RUNPATH: $runpath"
IFS=: read -ra entries <<<"$runpath"
for entry in "${entries[@]}"; do
  if [[ $entry != '$ORIGIN'* ]]; then
    echo "absolute RUNPATH entry in $library: $entry" >&2
    exit 1
  fi
done
onnxruntime=$(ldd "$library" | sed -n 's/.*libonnxruntime.so.1 => \([^ ]*\).*/\1/p')
if [[ $(realpath "$(dirname "$onnxruntime")") != $(realpath "$libdir") ]]; then
  echo "the installed library loads ONNX Runtime from '$onnxruntime', not from $libdir" >&2
  exit 1
fi
