#!/usr/bin/env bash
# Measures Quillvane side by side with its anchors, in one sitting, and prints one table.
#
#   bench/run.sh [runs]          (default 7; medians of that many runs)
#
# Builds the Release configuration (build-bench/, tests off except the benchmarks' helpers) and
# the bare Qt plugin of the anchors ("Qt floor"), copies the anchors' Stream Deck host emulator
# into the build tree and installs its npm packages there, then runs Quillvane, the Qt floor and,
# where node 20 or later is present, a plugin on Elgato's Node SDK through the same emulator,
# one after the other in every round. Quillvane's own rows follow: the road of a prompt key
# (offscreen), memory per key press, and a big picture on the clipboard (on a private Xvfb).
# The anchors are read from ../shared/bench-anchors (or BENCH_ANCHORS); they are never written.
# Machines here are shared and noisy: read the figures of one sitting as ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-7}
case "$runs" in
    '' | *[!0-9]*) echo "usage: bench/run.sh [runs]" >&2; exit 2 ;;
esac
build=${BENCH_BUILD:-build-bench}
anchors=${BENCH_ANCHORS:-}
if [ -z "$anchors" ]; then
    for candidate in "$root/../shared/bench-anchors" "$root/../../shared/bench-anchors"; do
        [ -f "$candidate/host-sim.mjs" ] && anchors=$(cd "$candidate" && pwd) && break
    done
fi
[ -n "$anchors" ] && [ -f "$anchors/host-sim.mjs" ] || { echo "bench-anchors not found: set BENCH_ANCHORS" >&2; exit 1; }
command -v node >/dev/null || { echo "node is needed for the host emulator" >&2; exit 1; }
node_major=$(node -p 'process.versions.node.split(".")[0]')

echo "== building (Release) into $build" >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLVANE_BUILD_TESTS=ON >/dev/null
targets=(quillvane plugin-folder quillvane-local-service bench_keypath bench_presscycles bench_copymode
    bench_startup bench_events bench_formatting bench_changes bench_hugereplies)
cmake --build "$build" --target "${targets[@]}" >/dev/null
have_hostile=0
cmake --build "$build" --target bench_hostileframes >/dev/null 2>&1 && have_hostile=1
have_x11=0
if cmake --build "$build" --target bench_clipboard >/dev/null 2>&1 && command -v xvfb-run >/dev/null; then
    have_x11=1
fi

work="$root/$build/bench-anchors"
sim="$work/sim"
out="$work/results"
echo "== copying the host emulator into $sim" >&2
rm -rf "$sim" "$out"
mkdir -p "$work" "$out"
cp -R "$anchors" "$sim"
chmod -R u+w "$sim"
(cd "$sim" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
cmake -S "$sim/qt-floor" -B "$work/qtfloor" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/qtfloor" >/dev/null
have_node_sdk=0
if [ "$node_major" -ge 20 ]; then
    if (cd "$sim/node-baseline" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) \
        && sh "$sim/node-baseline/build-bundle.sh" >/dev/null; then
        have_node_sdk=1
    else
        echo "the Node SDK plugin could not be installed: its column stays empty" >&2
    fi
fi

plugin="$root/$build/io.quillvane.plugin.sdPlugin"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

echo "== $runs rounds through the host emulator" >&2
for i in $(seq 1 "$runs"); do
    QT_QPA_PLATFORM=offscreen QUILLVANE_SERVICE_DOMAIN=127.0.0.1:1 node "$sim/host-sim.mjs" --label quillvane \
        --cwd "$plugin" --action io.quillvane.plugin.bringup -- "$plugin/quillvane" >>"$out/quillvane.jsonl"
    sleep 1
    # The emulator closes right after the first frame: with the free-prompt key above, the plugin
    # is still building the window it opens. A key of no kind of ours only logs, as the floor does.
    QT_QPA_PLATFORM=offscreen QUILLVANE_SERVICE_DOMAIN=127.0.0.1:1 node "$sim/host-sim.mjs" --label quillvane-idle \
        --cwd "$plugin" --action io.quillvane.plugin.other -- "$plugin/quillvane" >>"$out/quillvane-idle.jsonl"
    sleep 1
    QT_QPA_PLATFORM=offscreen node "$sim/host-sim.mjs" --label qt-floor --cwd "$sim/qt-floor" --plugin-uuid X \
        --action io.quillvane.plugin.prompt -- "$work/qtfloor/qtfloor" >>"$out/qt-floor.jsonl"
    sleep 1
    if [ "$have_node_sdk" = 1 ]; then
        node "$sim/host-sim.mjs" --label node-sdk --cwd "$sim/node-baseline" \
            -- node "$sim/node-baseline/bin/plugin.js" >>"$out/node-sdk.jsonl"
        sleep 1
    fi
    echo "round $i/$runs done" >&2
done

echo "== Quillvane's own rows" >&2
# A benchmark that fails leaves its rows empty; the others still print.
for i in $(seq 1 "$runs"); do
    QT_QPA_PLATFORM=offscreen "$build/bench/bench_keypath" 10 >>"$out/keypath.jsonl" || echo "bench_keypath failed" >&2
done
{ QT_QPA_PLATFORM=offscreen "$build/bench/bench_presscycles" 200 || echo "bench_presscycles failed" >&2; } \
    | { grep '^{' || true; } >>"$out/presscycles.jsonl"
for i in $(seq 1 "$runs"); do
    QT_QPA_PLATFORM=offscreen "$build/bench/bench_copymode" 100 >>"$out/copymode.jsonl" || echo "bench_copymode failed" >&2
done
if [ "$have_x11" = 1 ]; then
    # A private X server: the benchmark types Ctrl+C into whatever window has the focus.
    env -u DISPLAY xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb \
        "$build/bench/bench_clipboard" 5 >>"$out/clipboard.jsonl" || echo "bench_clipboard failed" >&2
fi

node "$root/bench/table.mjs" "$out" "$runs"

# Quillvane alone, each benchmark printing its own lines: start-up and event dispatch in process,
# rendering long answers, and the memory kept after huge replies and hostile host frames.
echo
echo "== Other benchmarks (Quillvane alone)"
export QT_QPA_PLATFORM=offscreen
"$build/bench/bench_startup" "$runs" || echo "bench_startup failed" >&2
"$build/bench/bench_events" || echo "bench_events failed" >&2
"$build/bench/bench_formatting" || echo "bench_formatting failed" >&2
"$build/bench/bench_changes" || echo "bench_changes failed" >&2
"$build/bench/bench_hugereplies" || echo "bench_hugereplies failed" >&2
if [ "$have_hostile" = 1 ]; then
    "$build/bench/bench_hostileframes" || echo "bench_hostileframes failed" >&2
fi
