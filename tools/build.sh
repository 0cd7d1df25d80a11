#!/usr/bin/env bash
# Configures and builds the Debug tree that tools/demo.sh and tools/test.sh share, with the same
# options for both: a tree the demo built is then only completed by the tests, not rebuilt (a
# change of compiler launcher alone would recompile every file).
#   tools/build.sh [build-dir] [target...]     default: build/, every target
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
[ $# -eq 0 ] || shift
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done

# ccache where there is one: a clone at another path reuses what it compiled.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
