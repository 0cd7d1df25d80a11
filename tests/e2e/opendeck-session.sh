#!/usr/bin/env bash
# The build's plugin folder in one session with the host emulator in OpenDeck's profile
# (tools/npm/host-session.mjs --profile opendeck), started as OpenDeck's Flatpak starts it on a
# Wayland session: from its folder, with a Wayland display (a headless weston) and no X display,
# against the local assistant service. The session passes, and the plugin's log says once that no
# keys can be sent to other applications here.
#
#   opendeck-session.sh <node> <host-session.mjs> <plugin folder> <local service> <weston>
set -euo pipefail
node=$1 session=$2 folder=$3 service=$4 weston=$5
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/runtime"

"$service" --token portable-check-token >"$work/service.out" 2>"$work/service.log" &
pids+=($!)
for _ in $(seq 100); do grep -q '^READY' "$work/service.out" && break; sleep 0.1; done
ready=$(grep '^READY' "$work/service.out") || { cat "$work/service.log" >&2; exit 1; }
port=$(sed -E 's/.*port=([0-9]+).*/\1/' <<<"$ready")
export QUILLVANE_SERVICE_DOMAIN="127.0.0.1:$port" QUILLVANE_CHAT_URL="https://127.0.0.1:$port/"
export QUILLVANE_CA_CERTIFICATES="${ready##*ca=}"

XDG_RUNTIME_DIR="$work/runtime" "$weston" --backend=headless-backend.so --socket=wayland-opendeck \
    --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/runtime/wayland-opendeck" ] && break; sleep 0.1; done
[ -S "$work/runtime/wayland-opendeck" ] || { cat "$work/weston.log" >&2; exit 1; }

cd "$folder"
env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=wayland-opendeck \
    XDG_SESSION_TYPE=wayland XDG_DATA_HOME="$work/data" \
    "$node" "$session" --profile opendeck --service-log "$work/service.log" -- ./quillvane

log="$work/data/quillvane/quillvane.log"
said=$(grep -c 'Wayland without an X display: keys cannot be sent to other applications' "$log" || true)
if [ "$said" != 1 ]; then
    echo "the log says $said times that no keys can be sent, not once:" >&2
    cat "$log" >&2
    exit 1
fi
echo "the log says once that no keys can be sent on Wayland without an X display"
