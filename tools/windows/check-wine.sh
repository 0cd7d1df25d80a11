#!/usr/bin/env bash
# Runs the Windows package under Wine on a private X server, as the Stream Deck application
# would start it: unpacks build-windows/io.quillvane.plugin.streamDeckPlugin (made by
# tools/windows/build.sh) into a scratch folder with a new Wine prefix, and lets the scripted
# host (tools/npm/host-session.mjs --profile windows) start quillvane.exe with the four launch
# parameters. The plugin must register and answer willAppear and keyUp. Against the local
# assistant service (the Linux build's, its certificate trusted through QUILLVANE_CA_CERTIFICATES,
# so schannel verifies it) and the test pad (tests/windows/testpad, a Win32 EDIT control with a
# selected paragraph) it must copy the selection with its keys, stream the answer into a window
# that takes the focus, paste over the selection with a replace key, and give the pad's clipboard
# back each time (a text, then a bitmap). Over a console window (Wine's conhost) running ping in
# its foreground, a prompt key must send no Ctrl+C: the job keeps running, nothing is captured or
# sent, and the window opens for pasting. The API token the host gives in the global settings must
# move into Wine's Credential Manager (read back there by tests/windows/credential with CredReadW)
# and leave the settings the plugin writes back, as must one a settings page hands over. Its log
# must hold neither and land in
# %LOCALAPPDATA%\quillvane\quillvane.log inside the prefix, and it must exit with status 0 when
# the host closes the connection. Then the host starts quillvane.exe again in the same prefix, as
# after a restart of the Stream Deck application, with only the keychain's mark in the global
# settings, against a service that accepts only the page's token: the prompt key must be answered,
# so the plugin read that token from the Credential Manager alone, and this session's log must
# hold no token either. The screenshots and the log are kept in build-windows/wine-check/.
#   tools/windows/check-wine.sh [windows-build-dir] [linux-build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-windows}
linux_build=${2:-build}
uuid=io.quillvane.plugin
package="$build/$uuid.streamDeckPlugin"

tools/windows/install-deps.sh
pad="$build/quillvane-testpad.exe"
credentials="$build/quillvane-credential.exe"
if [ ! -f "$package" ] || [ ! -f "$pad" ] || [ ! -f "$credentials" ] || [ ! -f "$build/npm/node_modules/ws/package.json" ]; then
    echo "$package, the test programs or the host's npm tools are missing: run tools/windows/build.sh first" >&2
    exit 1
fi
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    echo "$linux_build is not a configured Linux build: the local assistant service comes from there" >&2
    exit 1
fi
cmake --build "$linux_build" --target quillvane-local-service >/dev/null
service_binary="$linux_build/tools/localservice/quillvane-local-service"

work=$(mktemp -d)
xvfb_pid=""
service_pid=""
shots="$build/wine-check"
cleanup() {
    # What the plugin and the service wrote stays for a look, above all after a failure.
    cp "$work"/service*.log "$shots/" 2>/dev/null || true
    cp "$work"/prefix/drive_c/users/*/AppData/Local/quillvane/quillvane.log "$shots/" 2>/dev/null || true
    # wineserver -k ends only the processes of this run's prefix.
    [ ! -d "$work/prefix" ] || WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

unzip -q "$package" -d "$work/plugins"
folder="$work/plugins/$uuid.sdPlugin"

# A private X server; -displayfd picks a free display number and writes it out when ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

# Wine adds every font of fontconfig's folders. Its GetOutlineTextMetrics gives a bitmap-only
# colour font (Noto Color Emoji) a name offset that points outside the structure, and Qt's GDI
# font engine crashes reading it when it falls back to that font for an emoji. Windows' own
# emoji font has outlines; here Wine sees DejaVu only (emoji show as boxes).
mkdir -p "$work/fontcache"
cat >"$work/fonts.conf" <<FONTS
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$work/fontcache</cachedir>
</fontconfig>
FONTS
export FONTCONFIG_FILE="$work/fonts.conf"

# A new prefix per run. Wine would offer to download Mono and Gecko, which it cannot here:
# the overrides turn both off. A crash ends the program at once rather than in a dialog.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver --wait

# Starts the local service accepting only the given token, its log in $work/<name>.log, and points
# the plugin at it. The certificate reaches the plugin by the path Windows programs see (Wine's
# Z: drive).
start_service() {
    mkdir -p "$work/$2"
    TMPDIR="$work/$2" "$service_binary" --token "$1" >"$work/$2.out" 2>"$work/$2.log" &
    service_pid=$!
    for _ in $(seq 100); do grep -q '^READY' "$work/$2.out" && break; sleep 0.1; done
    ready=$(grep '^READY' "$work/$2.out") || { cat "$work/$2.log" >&2; exit 1; }
    service_port=$(sed -E 's/.*port=([0-9]+).*/\1/' <<<"$ready")
    service_ca=$(sed -E 's/.*ca=(.*)$/\1/' <<<"$ready")
    export QUILLVANE_SERVICE_DOMAIN="127.0.0.1:$service_port" QUILLVANE_CHAT_URL="https://127.0.0.1:$service_port/"
    export QUILLVANE_CA_CERTIFICATES="Z:${service_ca//\//\\}"
}
stop_service() {
    kill "$service_pid"
    wait "$service_pid" 2>/dev/null || true
    service_pid=""
}
# host-session.mjs's tokens: the global settings' one, then the one its settings page hands over.
token=portable-check-token
page_token=portable-check-token-from-page
start_service "$token" service

rm -rf "$shots"
mkdir -p "$shots"
node "$build/npm/host-session.mjs" --profile windows --service-log "$work/service.log" --pad "$pad" \
    --credentials "$credentials" --screenshot "$shots/window.png" -- wine "$folder/quillvane.exe"

stop_service

log="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/quillvane/quillvane.log"
if ! grep -q "Quillvane plugin run with" "$log" 2>/dev/null; then
    echo "no log file at %LOCALAPPDATA%\\quillvane\\quillvane.log ($log)" >&2
    find "$WINEPREFIX/drive_c/users" -name 'quillvane*' >&2 || true
    exit 1
fi
# The page's token begins with this one.
if grep -q "$token" "$log"; then
    echo "an API token is in the plugin's log" >&2
    exit 1
fi
if ! grep -q "Kept the secret of service quillvane in the system keychain" "$log"; then
    echo "the log does not say the token went into the system keychain" >&2
    exit 1
fi

# The Credential Manager now holds the page's token (the host checked it): only that one opens the
# service to the plugin started again.
first_lines=$(wc -l <"$log")
start_service "$page_token" service-restarted
node "$build/npm/host-session.mjs" --profile windows --session restarted --service-log "$work/service-restarted.log" \
    --pad "$pad" --credentials "$credentials" --screenshot "$shots/restarted.png" -- wine "$folder/quillvane.exe"
stop_service
restarted_log=$(tail -n +"$((first_lines + 1))" "$log")
if ! grep -q "Quillvane plugin run with" <<<"$restarted_log"; then
    echo "the plugin started again wrote nothing to its log" >&2
    exit 1
fi
if grep -q "$token" <<<"$restarted_log"; then
    echo "an API token is in the log of the plugin started again" >&2
    exit 1
fi
echo "Windows package ran under Wine: screenshots in $shots/*.png, log in $shots/quillvane.log"
