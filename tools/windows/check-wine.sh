#!/usr/bin/env bash
# Runs the Windows package under Wine on a private X server, as the Stream Deck application
# would start it: unpacks build-windows/io.quillvane.plugin.streamDeckPlugin (made by
# tools/windows/build.sh) into a scratch folder with a new Wine prefix, and lets the scripted
# host (tools/npm/host-session.mjs) start quillvane.exe with the four launch parameters. The
# plugin must register, answer willAppear and keyUp, show its window (a screenshot is kept in
# build-windows/wine-check/), write its log into %LOCALAPPDATA%\quillvane\quillvane.log inside
# the prefix, and exit with status 0 when the host closes the connection.
#   tools/windows/check-wine.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-windows}
uuid=io.quillvane.plugin
package="$build/$uuid.streamDeckPlugin"

tools/windows/install-deps.sh
if [ ! -f "$package" ] || [ ! -f "$build/npm/node_modules/ws/package.json" ]; then
    echo "$package or the host's npm tools are missing: run tools/windows/build.sh first" >&2
    exit 1
fi

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    # wineserver -k ends only the processes of this run's prefix.
    [ ! -d "$work/prefix" ] || WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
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

shots="$build/wine-check"
rm -rf "$shots"
mkdir -p "$shots"
node "$build/npm/host-session.mjs" --screenshot "$shots/window.png" -- wine "$folder/quillvane.exe"

log="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/quillvane/quillvane.log"
if ! grep -q "Quillvane plugin run with" "$log" 2>/dev/null; then
    echo "no log file at %LOCALAPPDATA%\\quillvane\\quillvane.log ($log)" >&2
    find "$WINEPREFIX/drive_c/users" -name 'quillvane*' >&2 || true
    exit 1
fi
cp "$log" "$shots/quillvane.log"
echo "Windows package ran under Wine: window in $shots/window.png, log in $shots/quillvane.log"
