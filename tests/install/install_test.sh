#!/usr/bin/env bash
# Installs the built library to a temporary prefix and uses it as a host
# outside the source tree would: checks the installed files and the library's
# versioned names, builds a C host with only the installed header,
# pkg-config file and library, and the minimal example both with pkg-config
# and as a CMake project that finds the installed package, runs them on a
# sample, runs the installed command-line cleaner, and checks that the
# installed library's RUNPATH holds no absolute directory and that ONNX
# Runtime is found beside it. The minimal example is also the README's C
# listing: the two must not differ, and the line the README shows it print
# must be what it prints, the output's figure to within 0.1 dB. Only the
# installed orvane.pc is visible to pkg-config, as on a machine without any
# other package's .pc file; the libdir it gives must be a normalised path,
# the one the README's build line puts in the listing's RUNPATH. The listing
# is also built with one process call made to fail and AddressSanitizer in
# the host: it must report the failure and exit 1 with no memory error. A
# moved prefix is found with pkg-config --define-prefix. Installed to a
# relative prefix, orvane.pc names it as the absolute path it was installed
# to.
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

unset PKG_CONFIG_PATH
export PKG_CONFIG_LIBDIR=$libdir/pkgconfig
[[ $(pkg-config --modversion orvane) == "$version" ]] || fail "orvane.pc has version $(pkg-config --modversion orvane)"
pc_libdir=$(pkg-config --variable=libdir orvane)
[[ $pc_libdir == "$(realpath -ms "$pc_libdir")" && $(realpath "$pc_libdir") == "$libdir" ]] \
  || fail "orvane.pc's libdir is '$pc_libdir', not $libdir as a normalised path"

mkdir "$work/host"
cp "$host_source" "$work/host/host.c"
cp "$minimal_source" "$work/host/orvane_minimal.c"
cd "$work/host"
for program in host orvane_minimal; do
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Wextra -pedantic-errors -Werror "$program.c" $(pkg-config --cflags --libs orvane) -lm \
    -Wl,-rpath,"$pc_libdir" -o "$program"
done
./host "$sample"
listing_line=$(./orvane_minimal)
echo "$listing_line"
[[ $listing_line =~ ^liborvane\ $version:\ input\ ([0-9.]+)\ dB,\ output\ ([0-9.]+)\ dB$ ]] \
  && awk -v input="${BASH_REMATCH[1]}" -v output="${BASH_REMATCH[2]}" 'BEGIN { exit !(output < input) }' \
  || fail "the listing printed '$listing_line'; expected the version and an output below the input"
listing_input=${BASH_REMATCH[1]} listing_output=${BASH_REMATCH[2]}
# The README quotes what the listing prints: the same version and input, and
# an output within the 0.1 dB it allows between processors.
readme_line=$(awk '/^## /{section=$0} section=="## Use from C"' "$readme" \
  | sed -n 's/^\.\/orvane_minimal  *# \(liborvane .*\)$/\1/p')
[[ $readme_line =~ ^liborvane\ $version:\ input\ "$listing_input"\ dB,\ output\ ([0-9.]+)\ dB$ ]] \
  && awk -v quoted="${BASH_REMATCH[1]}" -v printed="$listing_output" \
       'BEGIN { difference = quoted - printed; exit !(difference * difference <= 0.1 * 0.1 + 1e-9) }' \
  || fail "the README quotes '$readme_line' for the listing, which printed '$listing_line'"
listing_runpath=$(readelf -d orvane_minimal | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
[[ $listing_runpath == "$pc_libdir" ]] || fail "the listing's RUNPATH is '$listing_runpath', not '$pc_libdir'"

# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic-errors -Werror -fsanitize=address -DFAILING_CALL=50 orvane_minimal.c \
  $(pkg-config --cflags --libs orvane) -lm -Wl,-rpath,"$pc_libdir" -o orvane_minimal_failing
code=0
./orvane_minimal_failing >/dev/null 2>"$work/failing.err" || code=$?
expected_error="process failed (code 2): Null MurmoTarnFilter handle (0) passed"
if [[ $code != 1 || $(<"$work/failing.err") != "$expected_error" ]]; then
  cat "$work/failing.err" >&2
  fail "the listing with a failing call exited $code; expected exit 1 and only: $expected_error"
fi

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

# The prefix moved elsewhere: pkg-config --define-prefix finds it from the
# place of orvane.pc.
mv "$prefix" "$work/moved"
moved_pc_dir=$(dirname "$(find "$work/moved" -name orvane.pc)")
moved_libdir=$(PKG_CONFIG_LIBDIR=$moved_pc_dir pkg-config --define-prefix --variable=libdir orvane)
[[ $moved_libdir == "$(realpath -ms "$moved_pc_dir/..")" ]] \
  || fail "after moving the prefix, pkg-config --define-prefix gives libdir '$moved_libdir'"

# A relative prefix: the files go under the working directory, and orvane.pc
# names that place.
(cd "$work" && cmake --install "$build" --prefix relative/prefix >/dev/null)
relative_pc_dir=$(dirname "$(find "$work/relative/prefix" -name orvane.pc)")
relative_prefix=$(PKG_CONFIG_LIBDIR=$relative_pc_dir pkg-config --variable=prefix orvane)
[[ $relative_prefix == "$(realpath "$work")/relative/prefix" ]] \
  || fail "installed with --prefix relative/prefix from $work, orvane.pc names the prefix '$relative_prefix'"
