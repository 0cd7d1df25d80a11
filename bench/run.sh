#!/usr/bin/env bash
# Runs the benchmarks against a built tree. Usage: bench/run.sh [build-dir]
set -euo pipefail
build=${1:-build}
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
"$build/bench/bench_startup" 10
"$build/bench/bench_events"
"$build/bench/bench_formatting"
"$build/bench/bench_presscycles" 200
"$build/bench/bench_hugereplies"
# Built where the host can be broken below the WebSocket (POSIX sockets).
if [ -x "$build/bench/bench_hostileframes" ]; then
    "$build/bench/bench_hostileframes"
fi
