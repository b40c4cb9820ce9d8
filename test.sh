#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$TOP/setup.sh"

cd "$BUILD"
ctest --output-on-failure -j"$(nproc)" "$@"
