#!/usr/bin/env bash
# Runs every libFuzzer target of tests/fuzz for the same time each, two at a time, starting from
# the seeds committed under tests/fuzz/corpus/<target>/. Builds the fuzz preset first (clang 14,
# AddressSanitizer, UndefinedBehaviorSanitizer).
#
#   tools/fuzz.sh [seconds]        (default 60 per target)
#
# Inputs a run finds that reach new code go to build-fuzz/corpus/<target>/ and are kept for the
# next run; an input that breaks a property or crashes goes to build-fuzz/findings/. One line per
# target: executions, executions per second, the corpus at the end (inputs and bytes), and the
# outcome. Exits with status 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=build-fuzz
targets=(utf8stream formencoding hostframes servicereply wordchanges)
# Inputs longer than this add time, not paths: each one is read at every cut, frame or piece.
declare -A max_len=([utf8stream]=512 [formencoding]=4096 [hostframes]=8192 [servicereply]=4096 [wordchanges]=2048)

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
fi
mkdir -p "$build"
if ! { cmake --preset fuzz "${launcher[@]}" && cmake --build --preset fuzz --parallel "$(nproc)"; } >"$build/build.log" 2>&1; then
    tail -n 30 "$build/build.log"
    echo "the fuzz targets did not build; the whole output is in $build/build.log" >&2
    exit 1
fi

mkdir -p "$build/findings" "$build/logs"
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT

run_target() {
    local target=$1 log="$build/logs/$1.log"
    local options=(-max_total_time="$seconds" -max_len="${max_len[$target]:-4096}" -timeout=20 -rss_limit_mb=2560
        -print_final_stats=1 -artifact_prefix="$build/findings/$target-")
    [ -f "tests/fuzz/$target.dict" ] && options+=(-dict="tests/fuzz/$target.dict")
    mkdir -p "$build/corpus/$target"
    XDG_RUNTIME_DIR=$runtime "$build/tests/fuzz/fuzz_$target" "${options[@]}" \
        "$build/corpus/$target" "tests/fuzz/corpus/$target" >"$log" 2>&1
}

summary() {
    local target=$1 status=$2 log="$build/logs/$1.log"
    local execs per_second corpus outcome
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    corpus=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -1 | cut -d' ' -f2)
    if [ "$status" -eq 0 ]; then
        outcome="no findings"
    else
        outcome="FOUND: $(grep -m1 -E 'Property broken|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' "$log" || echo "exit status $status"), input in $build/findings/, log $log"
    fi
    printf '%-13s %9s execs %6s/s  corpus %-14s %s\n' "$target" "${execs:-?}" "${per_second:-?}" "${corpus:-?}" "$outcome"
}

# Two at a time on the machine's two cores.
failed=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
    pids=()
    batch=("${targets[@]:i:2}")
    for target in "${batch[@]}"; do
        run_target "$target" &
        pids+=($!)
    done
    for k in "${!batch[@]}"; do
        status=0
        wait "${pids[$k]}" || status=$?
        summary "${batch[$k]}" "$status"
        [ "$status" -eq 0 ] || failed=1
    done
done
exit $failed
