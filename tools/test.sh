#!/usr/bin/env bash
# Builds everything and runs every test headless. Usage: tools/test.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
build=${1:-build}

# The same tree as tools/demo.sh's, with the same options: after the demo, only the rest is built.
tools/build.sh "$build"

# X-dependent tests (clipboard, key injection, screenshots) need a real X server; the
# others choose the offscreen platform themselves.
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    ctest --test-dir "$build" --output-on-failure --timeout 300
