#!/usr/bin/env bash
# Builds the project with clang's AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and
# runs the whole test suite there (arguments go to ctest, for example -R storage). The data
# folder is the normal build's build/data/, generated there once.
set -euo pipefail
TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$TOP/setup.sh"
ASAN_BUILD="$TOP/build-asan"

install_missing
install_missing "${CHECK_PACKAGES[@]}"
fetch_data_sources
configure_build "$BUILD"
build_data "$BUILD"

# clang compiles the checked build (a folder configured earlier keeps its compiler).
export CC=clang CXX=clang++
configure_build "$ASAN_BUILD" -DTOLVERN_SANITIZE=ON -DTOLVERN_SHARED_DATA="$BUILD/data"
echo "Building everything with the sanitizers in $ASAN_BUILD"
build_targets "$ASAN_BUILD"

export_sanitizer_options
echo "Running the tests with the sanitizers"
cd "$ASAN_BUILD"
ctest --output-on-failure -j"${TOLVERN_JOBS:-$(nproc)}" "$@"
