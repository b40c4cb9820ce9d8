#!/usr/bin/env bash
# Installs what is missing, builds, and starts the clock.
set -euo pipefail
TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$TOP/setup.sh"

if [ -x "$BUILD/quorvel" ]; then
  exec "$BUILD/quorvel" "$@"
fi
if [ -x "$BUILD/vantrel" ]; then
  echo "The clock window is not built yet; starting the desktop map (vantrel). Its tray menu or Ctrl+C ends it."
  exec "$BUILD/vantrel" "$@"
fi
echo "Built. There is no program to start yet."
