#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs the whole test suite.
# Arguments go to ctest (for example -R storage).
set -euo pipefail
TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$TOP/setup.sh"

install_missing
install_missing "${BENCH_PACKAGES[@]}"
fetch_data_sources
configure_build "$BUILD"
echo "Building everything in $BUILD"
build_targets "$BUILD"

echo "Running the tests"
cd "$BUILD"
ctest --output-on-failure -j"${TOLVERN_JOBS:-$(nproc)}" "$@"
