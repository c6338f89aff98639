#!/usr/bin/env bash
# Installs the built library to a temporary prefix and uses it as a host
# outside the source tree would: checks the installed files and the library's
# versioned names, builds a C host with only the installed header,
# pkg-config file and library, and the minimal example both with pkg-config
# and as a CMake project that finds the installed package, runs them on a
# sample, runs the installed command-line cleaner, and checks that the
# installed library's RUNPATH holds no absolute directory and that ONNX
# Runtime is found beside it. The minimal example is also the README's C
# listing: the two must not differ.
#
# usage: install_test.sh BUILD_DIR HOST_SOURCE MINIMAL_SOURCE CMAKE_HOST_DIR SAMPLE_WAV VERSION README
set -euo pipefail

build=$(realpath "$1") host_source=$(realpath "$2") minimal_source=$(realpath "$3") cmake_host=$(realpath "$4")
sample=$(realpath "$5") version=$6 readme=$(realpath "$7")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

# The first C listing under the README's "Use from C" heading.
awk '/^## /{section=$0} section=="## Use from C" && /^```c$/ && !done {inside=1; next}
     inside && /^```$/ {inside=0; done=1} inside' "$readme" > "$work/readme_listing.c"
diff -u "$minimal_source" "$work/readme_listing.c" >&2 || fail "the README's C listing differs from $minimal_source"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name orvane.pc)")/..
libdir=$(realpath "$libdir")
for file in include/orvane.h bin/orvane_clean_wav share/doc/orvane/LICENSE share/doc/orvane/THIRD-PARTY-NOTICES; do
  [[ -f $prefix/$file ]] || fail "not installed: $file"
done
for file in liborvane.so.$version libonnxruntime.so.1 pkgconfig/orvane.pc cmake/orvane/orvaneConfig.cmake \
            cmake/orvane/orvaneConfigVersion.cmake; do
  [[ -f $libdir/$file ]] || fail "not installed: $libdir/$file"
done
major=${version%%.*}
[[ $(readlink "$libdir/liborvane.so") == liborvane.so.$major ]] || fail "liborvane.so does not link to liborvane.so.$major"
[[ $(readlink "$libdir/liborvane.so.$major") == liborvane.so.$version ]] \
  || fail "liborvane.so.$major does not link to liborvane.so.$version"
soname=$(readelf -d "$libdir/liborvane.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname == liborvane.so.$major ]] || fail "SONAME $soname, expected liborvane.so.$major"
grep -q "Apache License" "$prefix/share/doc/orvane/LICENSE" || fail "LICENSE is not the Apache License"

export PKG_CONFIG_PATH=$libdir/pkgconfig
[[ $(pkg-config --modversion orvane) == "$version" ]] || fail "orvane.pc has version $(pkg-config --modversion orvane)"
static_libs=$(pkg-config --static --libs orvane)
for library in -lkissfft-float -lresample -lcrypto; do
  [[ " $static_libs " == *" $library "* ]] || fail "orvane.pc's private libraries lack $library: $static_libs"
done

mkdir "$work/host"
cp "$host_source" "$work/host/host.c"
cp "$minimal_source" "$work/host/orvane_minimal.c"
cd "$work/host"
for program in host orvane_minimal; do
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Wextra -pedantic-errors -Werror "$program.c" $(pkg-config --cflags --libs orvane) -lm \
    -Wl,-rpath,"$libdir" -o "$program"
done
./host "$sample"
./orvane_minimal | grep "^liborvane $version: "

mkdir "$work/cmake-host"
cp "$cmake_host/CMakeLists.txt" "$minimal_source" "$work/cmake-host/"
cmake -S "$work/cmake-host" -B "$work/cmake-host/build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_RPATH="$libdir" >/dev/null
cmake --build "$work/cmake-host/build" >/dev/null
"$work/cmake-host/build/orvane_minimal" | grep "^liborvane $version: "

"$prefix/bin/orvane_clean_wav" --quiet "$sample" "$work/cleaned.wav"
[[ $(stat -c %s "$work/cleaned.wav") == $(stat -c %s "$sample") ]] || fail "the installed cleaner's output has another length"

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
