#!/usr/bin/env bash
# Installs everything the project needs on a Debian 12 (bookworm) machine.
# Run as root. Safe to run again: nothing is downloaded twice.
set -euo pipefail
# A failure inside $(...) stops the script as one outside it does.
shopt -s inherit_errexit

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PREFIX="$ROOT/third_party/onnxruntime"
CACHE=/var/cache/murmo-deps

ORT_VERSION=1.21.0
ORT_NPM_SHA256=c711a4048a8b460a70de25a5008b1628e3773878ef9deec1dd4a4ccab46de01a
ORT_DEB=libonnxruntime-dev_1.21.0+dfsg-1_amd64.deb
ORT_DEB_SHA256=14f7d959d5deacbcf1504830d4189f91fc67382b399ed9ae9d3aa9c4050ced08

# OpenBLAS, built from Debian's source as the library links it in: serial
# (no threads of its own), guarded for callers on several threads, kernels
# for every x86-64 processor chosen at run time, single precision, CBLAS only.
OPENBLAS_PREFIX="$ROOT/third_party/openblas"
OPENBLAS_VERSION=0.3.29
OPENBLAS_SOURCE=openblas_0.3.29+ds.orig.tar.xz
OPENBLAS_SOURCE_SHA256=eb691e2cff83799400da22aa6ab93ebaa346ad317fea578b7ae119e226ce1b01
OPENBLAS_OPTIONS=(USE_THREAD=0 USE_LOCKING=1 USE_OPENMP=0 DYNAMIC_ARCH=1 DYNAMIC_OLDER=1 TARGET=GENERIC
                  BUILD_SINGLE=1 ONLY_CBLAS=1 NO_LAPACK=1 NO_LAPACKE=1 NOFORTRAN=1 NO_SHARED=1 NO_AFFINITY=1
                  NO_WARMUP=1)

DEBIAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libssl-dev libkissfft-dev libresample1-dev
  libopenblas0-serial
  clang libclang-rt-14-dev
  python3 python3-numpy python3-scipy python3-soundfile python3-torch
  python3-onnx python3-matplotlib
  xz-utils ffmpeg sox libspeexdsp-dev libwebrtc-audio-processing-dev libglib2.0-bin
)

log() { echo "install-deps: $*"; }

# Temporary folders are removed when the shell that made them exits, whether
# it succeeds or fails. A $(...) is a subshell that starts without its
# parent's traps and with a copy of its list: it keeps a list of its own.
TEMP_DIRS=()
TEMP_DIRS_OWNER=
remove_temp_dirs() { rm -rf "${TEMP_DIRS[@]}"; }
make_temp_dir() { # variable to set
  if [ "$TEMP_DIRS_OWNER" != "$BASHPID" ]; then
    TEMP_DIRS=()
    TEMP_DIRS_OWNER=$BASHPID
  fi
  local made; made=$(mktemp -d)
  TEMP_DIRS+=("$made")
  trap remove_temp_dirs EXIT
  printf -v "$1" %s "$made"
}

install_debian_packages() {
  local missing=()
  for p in "${DEBIAN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  # npm comes with Node.js where Node.js is installed from elsewhere.
  command -v npm >/dev/null || missing+=(npm)
  if [ ${#missing[@]} -eq 0 ]; then
    log "Debian packages already installed"
    return
  fi
  log "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# numpy and torch programs take the system's default BLAS: it stays the serial
# build, which starts no threads, also where another build is installed.
keep_serial_blas_default() {
  local arch dir name
  arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
  dir=/usr/lib/$arch/openblas-serial
  for name in libblas.so.3 liblapack.so.3 libopenblas.so.0; do
    if [ -e "$dir/$name" ] && update-alternatives --query "$name-$arch" >/dev/null 2>&1; then
      update-alternatives --set "$name-$arch" "$dir/$name" >/dev/null
    fi
  done
}

verify() { # file sha256
  local got
  got=$(sha256sum "$1" | cut -d' ' -f1)
  if [ "$got" != "$2" ]; then
    echo "install-deps: checksum mismatch for $1: expected $2, got $got" >&2
    rm -f "$1"
    exit 1
  fi
}

# The bookworm mirror this machine already uses, for the trixie suite: the
# first URI that is not a security one, from a one-line "deb [options] URI
# suite..." entry or a deb822 "URIs:" field.
debian_mirror() { # [source files...], by default apt's
  [ $# -gt 0 ] || set -- /etc/apt/sources.list.d/*.sources /etc/apt/sources.list
  local files=() f uri
  for f; do
    if [ -r "$f" ]; then files+=("$f"); fi
  done
  uri=$(awk '/security/ { next }
             $1 == "deb" {
               i = 2
               if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
               print $i; exit
             }
             tolower($1) == "uris:" { print $2; exit }' /dev/null "${files[@]}")
  [ -n "$uri" ] || { echo "install-deps: no Debian mirror configured" >&2; exit 1; }
  echo "$uri"
}

# Fetches FILE from Debian trixie through a private apt configuration with
# one source line of KIND (deb or deb-src); the remaining arguments are the
# apt-get command that downloads it. Cached under its SHA-256 and verified.
fetch_from_trixie() { # kind file sha256 apt-get-arguments...
  local kind=$1 file=$2 sha256=$3
  shift 3
  local dest="$CACHE/$sha256/$file"
  if [ -f "$dest" ]; then verify "$dest" "$sha256"; echo "$dest"; return; fi
  mkdir -p "$(dirname "$dest")"
  local tmp mirror
  make_temp_dir tmp
  mkdir -p "$tmp/lists/partial" "$tmp/cache/archives/partial"
  mirror=$(debian_mirror)
  echo "$kind [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" > "$tmp/sources.list"
  local opts=(-o Dir::Etc::SourceList="$tmp/sources.list" -o Dir::Etc::SourceParts=/dev/null
              -o Dir::State::Lists="$tmp/lists" -o Dir::Cache="$tmp/cache" -o APT::Get::List-Cleanup=0)
  log "downloading $file" >&2
  apt-get "${opts[@]}" update -q >&2
  (cd "$tmp" && apt-get "${opts[@]}" "$@" >&2)
  mv "$tmp/$file" "$dest"
  rm -rf "$tmp"
  verify "$dest" "$sha256"
  echo "$dest"
}

fetch_ort_headers_deb() {
  fetch_from_trixie deb "$ORT_DEB" "$ORT_DEB_SHA256" download "libonnxruntime-dev=1.21.0+dfsg-1"
}

fetch_openblas_source() {
  fetch_from_trixie deb-src "$OPENBLAS_SOURCE" "$OPENBLAS_SOURCE_SHA256" source --download-only \
    "openblas=$OPENBLAS_VERSION+ds-3"
}

fetch_ort_npm() {
  local dest="$CACHE/$ORT_NPM_SHA256/onnxruntime-node-$ORT_VERSION.tgz"
  if [ -f "$dest" ]; then verify "$dest" "$ORT_NPM_SHA256"; echo "$dest"; return; fi
  mkdir -p "$(dirname "$dest")"
  local tmp
  make_temp_dir tmp
  log "downloading onnxruntime-node@$ORT_VERSION" >&2
  (cd "$tmp" && npm pack --silent "onnxruntime-node@$ORT_VERSION" >&2)
  mv "$tmp/onnxruntime-node-$ORT_VERSION.tgz" "$dest"
  rm -rf "$tmp"
  verify "$dest" "$ORT_NPM_SHA256"
  echo "$dest"
}

# The build is cached beside its source, under a key of the source and the
# options, so that a fresh checkout builds nothing either.
install_openblas() {
  local key; key=$(echo "$OPENBLAS_SOURCE_SHA256 ${OPENBLAS_OPTIONS[*]}" | sha256sum | cut -c1-16)
  local stamp="$OPENBLAS_PREFIX/.installed-$key"
  if [ -f "$stamp" ]; then log "OpenBLAS $OPENBLAS_VERSION already in $OPENBLAS_PREFIX"; return; fi
  local built="$CACHE/$OPENBLAS_SOURCE_SHA256/build-$key.tar"
  if [ ! -f "$built" ]; then
    local source tmp jobs
    source=$(fetch_openblas_source)
    make_temp_dir tmp
    tar -xJf "$source" -C "$tmp"
    jobs=$(nproc)
    log "building OpenBLAS $OPENBLAS_VERSION (a few minutes)"
    make -C "$tmp/OpenBLAS-$OPENBLAS_VERSION" -j "$jobs" "${OPENBLAS_OPTIONS[@]}" libs >"$tmp/build.log" 2>&1 \
      || { tail -n 40 "$tmp/build.log" >&2; exit 1; }
    make -C "$tmp/OpenBLAS-$OPENBLAS_VERSION" "${OPENBLAS_OPTIONS[@]}" PREFIX="$tmp/prefix" install >"$tmp/install.log" 2>&1 \
      || { tail -n 40 "$tmp/install.log" >&2; exit 1; }
    tar -chf "$built.partial" -C "$tmp/prefix" include lib/libopenblas.a
    mv "$built.partial" "$built"
    rm -rf "$tmp"
  fi
  rm -rf "$OPENBLAS_PREFIX"
  mkdir -p "$OPENBLAS_PREFIX"
  tar -xf "$built" -C "$OPENBLAS_PREFIX"
  touch "$stamp"
  log "OpenBLAS $OPENBLAS_VERSION installed in $OPENBLAS_PREFIX"
}

install_onnxruntime() {
  local stamp="$PREFIX/.installed-$ORT_VERSION"
  if [ -f "$stamp" ]; then log "ONNX Runtime $ORT_VERSION already in $PREFIX"; return; fi
  local deb tgz tmp
  deb=$(fetch_ort_headers_deb)
  tgz=$(fetch_ort_npm)
  make_temp_dir tmp
  dpkg-deb -x "$deb" "$tmp/deb"
  tar -xzf "$tgz" -C "$tmp" package/bin/napi-v3/linux/x64/libonnxruntime.so.$ORT_VERSION
  rm -rf "$PREFIX"
  mkdir -p "$PREFIX/include" "$PREFIX/lib"
  cp -r "$tmp/deb/usr/include/onnxruntime" "$PREFIX/include/"
  cp "$tmp/package/bin/napi-v3/linux/x64/libonnxruntime.so.$ORT_VERSION" "$PREFIX/lib/"
  ln -sf "libonnxruntime.so.$ORT_VERSION" "$PREFIX/lib/libonnxruntime.so.1"
  ln -sf "libonnxruntime.so.1" "$PREFIX/lib/libonnxruntime.so"
  rm -rf "$tmp"
  touch "$stamp"
  log "ONNX Runtime $ORT_VERSION installed in $PREFIX"
}

# Run, not sourced: the tests source the functions alone.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  install_debian_packages
  keep_serial_blas_default
  install_onnxruntime
  install_openblas
fi
