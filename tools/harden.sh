#!/usr/bin/env bash
# Robustness in one command, with one summary line per part at the end:
#   sanitizers  every C++ test suite built and run under AddressSanitizer and UndefinedBehaviorSanitizer
#               (the asan preset: stop at the first finding, leak checks on, tests/support/lsan.supp)
#   fuzzing     every libFuzzer target of tests/fuzz for the given time (tools/fuzz.sh)
#   faults      the injected-fault tests (label "faults") on the ordinary build, and what the plugin
#               and the client keep in memory after hostile input (bench_hostileframes,
#               bench_hugereplies: measured without ASan, which holds freed memory back on purpose)
#   log         the log file moving aside at 1 MiB (tst_logfile)
#
#   tools/harden.sh [fuzz-seconds] [build-dir]     (60 s per fuzz target; the ordinary build: build)
#
# Exits with status 1 when any part failed; the logs named in the summary tell why.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${2:-build}
tools/install-deps.sh || exit 1

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
fi
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")
summary=()
failed=0

# Sums the "Totals: N passed, M failed" lines that QtTest prints, from a verbose ctest log.
qt_totals() {
    grep -Eo 'Totals: [0-9]+ passed, [0-9]+ failed' "$1" |
        awk '{ p += $2; f += $4 } END { printf "%d test rows passed, %d failed", p, f }'
}

sanitizers() {
    local log=build-asan/harden-tests.log start=$SECONDS
    mkdir -p build-asan
    if ! { cmake --preset asan "${launcher[@]}" && cmake --build --preset asan --parallel "$(nproc)"; } \
        >build-asan/harden-build.log 2>&1; then
        summary+=("sanitizers: the asan build failed, see build-asan/harden-build.log")
        return 1
    fi
    local built=$((SECONDS - start))
    start=$SECONDS
    "${xvfb[@]}" ctest --preset asan -V --timeout 600 >"$log" 2>&1
    local status=$?
    local suites
    suites=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
    summary+=("sanitizers: ${suites:-no result} (C++ suites under ASan+UBSan), $(qt_totals "$log"); built in ${built} s, ran in $((SECONDS - start)) s; log $log")
    return $status
}

fuzzing() {
    local log=build-fuzz/harden.log status
    mkdir -p build-fuzz
    tools/fuzz.sh "$seconds" >"$log" 2>&1
    status=$?
    local execs findings
    execs=$(awk '/ execs / { n += $2 } END { print n + 0 }' "$log")
    findings=$(grep -c 'FOUND' "$log")
    summary+=("fuzzing: $(grep -c ' execs ' "$log") targets x ${seconds} s, ${execs} executions, ${findings} findings; per target:")
    while read -r line; do summary+=("  $line"); done < <(grep -E ' execs ' "$log")
    [ $status -eq 0 ] || summary+=("  tools/fuzz.sh failed (status $status), see $log")
    return $status
}

faults() {
    local log="$build/harden-faults.log" status=0
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null || return 1
    fi
    if ! cmake --build "$build" --parallel "$(nproc)" >"$build/harden-build.log" 2>&1; then
        summary+=("faults: the build failed, see $build/harden-build.log")
        return 1
    fi
    "${xvfb[@]}" ctest --test-dir "$build" -L faults -V --timeout 600 >"$log" 2>&1 || status=1
    local slowest
    slowest=$(grep -Eo 'plugin ended [0-9]+ ms after the host was lost' "$log" | awk '{ if ($3 > m) m = $3 } END { print m + 0 }')
    summary+=("faults: $(qt_totals "$log") (host lost: the plugin ended within ${slowest} ms); log $log")
    local bench
    for bench in bench_hostileframes bench_hugereplies; do
        QT_QPA_PLATFORM=offscreen "$build/bench/$bench" >"$build/harden-$bench.log" 2>/dev/null || status=1
        while read -r line; do summary+=("  $line"); done <"$build/harden-$bench.log"
    done
    return $status
}

logfile() {
    local log="$build/harden-log.log"
    if ctest --test-dir "$build" -R '^tst_logfile$' -V >"$log" 2>&1; then
        summary+=("log: tst_logfile passed, the log moves aside whole at 1 MiB ($(qt_totals "$log"))")
    else
        summary+=("log: tst_logfile FAILED, see $log")
        return 1
    fi
}

for part in sanitizers fuzzing faults logfile; do
    echo "== $part"
    $part || failed=1
done

echo
echo "== hardening summary"
printf '%s\n' "${summary[@]}"
exit $failed
