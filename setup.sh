#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the Debian packages that are missing,
# then configures and builds in build/. Safe to run again: it only does what is missing.
set -euo pipefail

# The project's dependencies: this list is the only place they are named.
PACKAGES=(
  cmake ninja-build ccache g++ pkg-config
  qt6-base-dev qt6-base-dev-tools
  libjpeg62-turbo-dev libtiff-dev libcurl4-openssl-dev libx11-dev libxss-dev
  libsqlite3-0
  fonts-open-sans fonts-liberation2 fonts-dejavu-core
  xvfb xauth x11-utils
  googletest libgtest-dev libbenchmark-dev
)

TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="$TOP/build"

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  local log
  log="$(mktemp)"
  if ! { $sudo apt-get update -qq && \
         DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "Package installation failed." >&2
    exit 1
  fi
  rm -f "$log"
}

configure_and_build() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$TOP" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$BUILD" -- -j"$(nproc)"
}

install_missing
configure_and_build
