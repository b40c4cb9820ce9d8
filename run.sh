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

if ! has_target "$BUILD" shipped_data; then
  echo "The data cannot be generated: its sources are missing (see the configure output of cmake -S . -B build)." >&2
elif ! is_up_to_date "$BUILD" shipped_data; then
  echo "Generating the data in $BUILD/data/"
  build_targets "$BUILD" shipped_data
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
