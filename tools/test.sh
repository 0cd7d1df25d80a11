#!/usr/bin/env bash
# Builds everything and runs every test headless. Usage: tools/test.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
build=${1:-build}

# ccache where there is one: a clone at another path reuses what it compiled.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}"
cmake --build "$build" --parallel "$(nproc)"

# X-dependent tests (clipboard, key injection, screenshots) need a real X server; the
# others choose the offscreen platform themselves.
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    ctest --test-dir "$build" --output-on-failure --timeout 300
