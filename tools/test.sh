#!/usr/bin/env bash
# Builds everything and runs every test headless. Usage: tools/test.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
build=${1:-build}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" --parallel "$(nproc)"

# X-dependent tests (clipboard, key injection, screenshots) need a real X server; the
# others choose the offscreen platform themselves.
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    ctest --test-dir "$build" --output-on-failure --timeout 300
