#!/usr/bin/env bash
# Installs what is missing, builds the programs and their data (not the tests and
# benchmarks), and starts the clock.
set -euo pipefail
TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$TOP/setup.sh"

install_missing
fetch_data_sources
configure_build "$BUILD"

programs=()
for p in quorvel vantrel; do
  has_target "$BUILD" "$p" && programs+=("$p")
done
if [ ${#programs[@]} -gt 0 ]; then
  echo "Building ${programs[*]}"
  build_targets "$BUILD" "${programs[@]}"
fi

build_data "$BUILD"

if [ -z "${DISPLAY:-}" ]; then
  echo "Built. Not started: there is no X display (DISPLAY is not set)." >&2
  exit 1
fi
if [ -x "$BUILD/quorvel" ]; then
  echo "Starting quorvel"
  exec "$BUILD/quorvel" "$@"
fi
if [ -x "$BUILD/vantrel" ]; then
  echo "Starting vantrel: the live map becomes the desktop background. The clock window is not built yet."
  echo "The tray menu's \"Close\" or Ctrl+C ends it."
  exec "$BUILD/vantrel" "$@"
fi
echo "Built. There is no program to start yet."
