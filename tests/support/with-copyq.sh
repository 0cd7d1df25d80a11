#!/usr/bin/env bash
# Runs a test while CopyQ, a clipboard manager nobody here wrote, watches the clipboard of
# $DISPLAY: it reads every new content at once, keeps a history and answers for it, as on many
# Linux desktops. It runs with a home of its own, so no setting or history of the user's counts.
# The test passes only if CopyQ, too, saw what went through the clipboard.
#   tests/support/with-copyq.sh <test> [arguments...]
set -euo pipefail
command -v copyq >/dev/null || { echo "copyq is missing: run tools/install-deps.sh" >&2; exit 1; }

home=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
server=""
cleanup() {
    copyq exit >/dev/null 2>&1 || true
    [ -z "$server" ] || { wait "$server" 2>/dev/null || true; }
    rm -rf "$home"
}
trap cleanup EXIT

QT_QPA_PLATFORM=xcb copyq --start-server >"$home/copyq.log" 2>&1 &
server=$!
# Ready once it answers a command.
for _ in $(seq 100); do
    copyq size >/dev/null 2>&1 && break
    kill -0 "$server" 2>/dev/null || { cat "$home/copyq.log" >&2; exit 1; }
    sleep 0.1
done
copyq size >/dev/null 2>&1 || { echo "CopyQ did not start" >&2; cat "$home/copyq.log" >&2; exit 1; }

"$@"
items=$(copyq size)
if [ "$items" -eq 0 ]; then
    echo "CopyQ saw nothing on the clipboard: the test ran without its clipboard manager" >&2
    exit 1
fi
echo "CopyQ kept $items clipboard contents meanwhile"
