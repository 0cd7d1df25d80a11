#!/usr/bin/env bash
# Proves that the Linux package runs where Qt is not installed. Builds the package
# (package-plugin), unpacks it into a minimal Debian root that holds only what docs/packaging.md says a
# desktop provides (no Qt), and there starts the binary from its folder as OpenDeck does, against
# a scripted host (tools/npm/host-session.mjs) and the local assistant service: offscreen, on an
# X server (Xvfb) and on a Wayland compositor (weston, headless), there with the host playing
# OpenDeck. Each time it registers, answers keys, reaches the service over HTTPS, loads Qt only
# from its folder and exits with status 0 when the host closes (OpenDeck: when it sends SIGTERM).
# A negative control runs the build tree's plain folder in the same root: it must fail for want
# of Qt.
#
#   tools/check-portable.sh [build-dir]        (as root: mmdebstrap, chroot and mounts need it)
#
# The root is built once with `mmdebstrap --variant=minbase` (about a minute and 390 MB, from
# deb.debian.org) and kept under ${XDG_CACHE_HOME:-~/.cache}/quillvane/; a change of its package
# list builds a new one. Nothing is written into the cached root: each run mounts the plugin
# folders and a fresh /tmp over it in a mount namespace of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
self="$PWD/tools/check-portable.sh"

# Internal: runs a command inside the root, from a folder there: tools/check-portable.sh
# --in-root <folder> <command...>. QV_ROOT and QV_WORK name the root and this run's work folder.
if [ "${1:-}" = "--in-root" ]; then
    shift
    # A mount namespace of its own: the mounts vanish with the command, and so does the command
    # when whoever started it is killed.
    exec unshare --mount --fork --kill-child -- "$self" --in-namespace "$@"
fi
if [ "${1:-}" = "--in-namespace" ]; then
    shift
    folder=$1
    shift
    mount -t proc proc "$QV_ROOT/proc"
    mount --rbind /dev "$QV_ROOT/dev"
    mount --bind "$QV_WORK/tmp" "$QV_ROOT/tmp"
    mount --bind -o ro "$QV_WORK/mnt" "$QV_ROOT/mnt"
    if [ -d /tmp/.X11-unix ]; then
        mkdir -p "$QV_ROOT/tmp/.X11-unix"
        mount --bind /tmp/.X11-unix "$QV_ROOT/tmp/.X11-unix"
    fi
    environment=(HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime LANG=C.UTF-8 PATH=/usr/bin:/bin)
    for name in QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY LD_LIBRARY_PATH QT_DEBUG_PLUGINS \
        QUILLVANE_SERVICE_DOMAIN QUILLVANE_CA_CERTIFICATES QUILLVANE_CHAT_URL; do
        [ -z "${!name:-}" ] || environment+=("$name=${!name}")
    done
    # shellcheck disable=SC2016 # expanded by the shell inside the root
    exec chroot "$QV_ROOT" /usr/bin/env -i "${environment[@]}" /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$folder" "$@"
fi

build=${1:-build}
if [ "$(id -u)" -ne 0 ]; then
    echo "$0 builds a Debian root and runs the plugin in it with chroot: run it as root" >&2
    exit 1
fi
started=$SECONDS

tools/install-deps.sh
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
if ! grep -q '^QUILLVANE_BUNDLE_QT:BOOL=ON$' "$build/CMakeCache.txt"; then
    echo "$build is configured with QUILLVANE_BUNDLE_QT off: its package carries no Qt" >&2
    exit 1
fi
cmake --build "$build" --target package-plugin quillvane-local-service
uuid=io.quillvane.plugin
package="$build/$uuid.streamDeckPlugin"

# What docs/packaging.md says a desktop provides, as Debian packages, on top of minbase (which already
# has the C and C++ runtime, zlib and zstd). Qt is not among them.
desktop_packages=(
    # Clients of the display server and keyboard maps
    libx11-6 libx11-xcb1 libxext6 libxtst6 libxcursor1 libsm6 libice6 libxkbcommon0 libxkbcommon-x11-0
    libxcb1 libxcb-icccm4 libxcb-image0 libxcb-keysyms1 libxcb-randr0 libxcb-render0
    libxcb-render-util0 libxcb-shape0 libxcb-shm0 libxcb-sync1 libxcb-xfixes0 libxcb-xkb1
    libwayland-client0 libwayland-cursor0 libwayland-egl1
    # OpenGL dispatch (and through it Debian's Mesa driver), fonts
    libegl1 libglx0 libopengl0 libfontconfig1 libfreetype6 libharfbuzz0b fonts-dejavu-core
    # Desktop services, security, compression
    libglib2.0-0 libdbus-1-3 libssl3 ca-certificates libgssapi-krb5-2 libpng16-16 libbrotli1
)
# Mesa's LLVM brings Debian's ICU 72 (through libxml2). A desktop of another distribution has
# another ICU, so the root drops it and only the folder's can serve (in the plugin's process it
# also serves Mesa, through the binary's RPATH).
dropped_packages=(libicu72)
suite=bookworm
mirror=http://deb.debian.org/debian

cache="${XDG_CACHE_HOME:-$HOME/.cache}/quillvane"
key=$(printf '%s\n' "$suite" "$mirror" "${desktop_packages[@]}" -- "${dropped_packages[@]}" | sha256sum | cut -c1-12)
root="$cache/desktop-root-$key"
if [ -d "$root" ]; then
    echo "== Debian root without Qt: cached at $root"
else
    echo "== Building a Debian root without Qt at $root (mmdebstrap, about a minute)"
    root_started=$SECONDS
    mkdir -p "$cache"
    rm -rf "$cache"/desktop-root-*
    include=$(IFS=,; echo "${desktop_packages[*]}")
    # shellcheck disable=SC2016 # $1 is the root, expanded when mmdebstrap runs the hook
    mmdebstrap --variant=minbase --include="$include" \
        --customize-hook="chroot \"\$1\" dpkg --purge --force-depends ${dropped_packages[*]}" \
        --customize-hook='printf "127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n" > "$1/etc/hosts"' \
        "$suite" "$root.partial" "deb $mirror $suite main"
    mv "$root.partial" "$root"
    echo "== Root built in $((SECONDS - root_started)) s"
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export QV_ROOT="$root" QV_WORK="$work"
mkdir -p "$work/tmp/home" "$work/tmp/runtime" "$work/tmp/service" "$work/mnt/portable" "$work/mnt/plain"
chmod 700 "$work/tmp/runtime"

# The package as a user gets it; the zip keeps no run bits, OpenDeck sets the binary's itself.
unzip -q "$package" -d "$work/mnt/portable"
chmod +x "$work/mnt/portable/$uuid.sdPlugin/quillvane"
cp -a "$build/$uuid.sdPlugin" "$work/mnt/plain/"
portable="/mnt/portable/$uuid.sdPlugin"
plain="/mnt/plain/$uuid.sdPlugin"

failures=0
check() { echo "ok      $*"; }
fail() {
    echo "FAILED  $*" >&2
    failures=$((failures + 1))
}

echo "== The root has no Qt and none of the libraries the folder carries"
for library in "$work$portable"/lib/*; do
    name=$(basename "$library")
    found=$(find "$root/usr/lib" -name "$name" -print -quit)
    [ -z "$found" ] || fail "the root has ${found#"$root"}: it cannot show that the folder must carry it"
done
found=$(find "$root/usr/lib" -name 'libQt6*' -print -quit)
if [ -z "$found" ]; then
    check "no Qt and none of the $(find "$work$portable/lib" -type f | wc -l) carried libraries in the root"
else
    fail "the root has Qt: ${found#"$root"}"
fi

echo "== Every library the folder's files need is in the folder or in the root"
# Qt loads the plugins itself; their libraries are found through the binary's RPATH, as here.
# shellcheck disable=SC2016 # expanded by the shell inside the root
missing=$("$self" --in-root "$portable" /bin/sh -c '
    ldd ./quillvane | grep "not found"
    for file in lib/*.so* plugins/*/*.so; do
        LD_LIBRARY_PATH=$PWD/lib ldd "$file" | sed -n "s|^|$file: |; /not found/p"
    done' 2>&1) || true
if [ -z "$missing" ]; then
    check "every library resolves"
else
    fail "unresolved in the root:"$'\n'"$missing"
fi

echo "== ./quillvane --help in the folder, offscreen"
if output=$(QT_QPA_PLATFORM=offscreen "$self" --in-root "$portable" ./quillvane --help 2>&1) &&
    grep -q '^Usage: ./quillvane' <<<"$output"; then
    check "--help prints its usage and exits with 0"
else
    fail "--help: $output"
fi

echo "== Host sessions against the local assistant service"
service_binary="$build/tools/localservice/quillvane-local-service"
TMPDIR="$work/tmp/service" "$service_binary" --token portable-check-token \
    >"$work/service.out" 2>>"$work/service.log" &
pids+=($!)
for _ in $(seq 100); do grep -q '^READY' "$work/service.out" && break; sleep 0.1; done
ready=$(grep '^READY' "$work/service.out") || { cat "$work/service.log" >&2; exit 1; }
service_port=$(sed -E 's/.*port=([0-9]+).*/\1/' <<<"$ready")
service_ca=$(sed -E 's/.*ca=(.*)$/\1/' <<<"$ready")
export QUILLVANE_SERVICE_DOMAIN="127.0.0.1:$service_port" QUILLVANE_CHAT_URL="https://127.0.0.1:$service_port/"
export QUILLVANE_CA_CERTIFICATES="/tmp/${service_ca#"$work/tmp/"}"

# Each session also lists what the plugin process has loaded once its windows are open: Qt
# only from the folder, the platform's plugins (given), TLS and GIF among them, and OpenSSL from
# the system. The host plays the Stream Deck application, or the profile given in $profile.
session() {
    local platform=$1
    shift
    local loaded="$work/loaded-$platform.txt"
    : >"$work/service.log"
    if ! QT_QPA_PLATFORM=$platform node "$build/npm/host-session.mjs" --profile "${profile:-stream-deck}" \
        --service-log "$work/service.log" --libraries "$loaded" -- "$self" --in-root "$portable" ./quillvane; then
        fail "session on $platform"
        return
    fi
    check "session on $platform"
    local outside
    outside=$(grep -E '/libQt6|/plugins/' "$loaded" | grep -v "^$root$portable/" || true)
    [ -z "$outside" ] || fail "Qt loaded from outside the folder on $platform:"$'\n'"$outside"
    for needed in "$@" plugins/tls/libqopensslbackend.so plugins/imageformats/libqgif.so; do
        grep -qx "$root$portable/$needed" "$loaded" || fail "$needed was not loaded on $platform"
    done
    grep -qx "$root/usr/lib/x86_64-linux-gnu/libssl.so.3" "$loaded" || fail "the system's OpenSSL was not loaded on $platform"
    echo "        loaded from the folder: $(grep -c "^$root$portable/" "$loaded") files," \
        "from the system: $(grep -vc "^$root$portable/" "$loaded")"
}
session offscreen plugins/platforms/libqoffscreen.so

# Without XTest the plugin cannot send the copy chord and takes the clipboard as it is, as on the
# other two platforms (the host chooses "without_copy": "send", so the prompt key sends it): with
# the chord, nothing here holds a selection, so the prompt key would rightly send nothing. The
# capture itself is tested on X by the test suite.
Xvfb -displayfd 3 -nolisten tcp -extension XTEST -screen 0 1280x1024x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$work/display")" session xcb plugins/platforms/libqxcb.so

# The compositor's socket lands in the runtime folder the root sees as /tmp/runtime. The host
# plays OpenDeck here, and the session is its Flatpak's on a Wayland session: no X display, of
# which the plugin's log says so once.
XDG_RUNTIME_DIR="$work/tmp/runtime" weston --backend=headless-backend.so --socket=wayland-quillvane \
    --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/tmp/runtime/wayland-quillvane" ] && break; sleep 0.1; done
profile=opendeck DISPLAY='' WAYLAND_DISPLAY=wayland-quillvane session wayland plugins/platforms/libqwayland-generic.so \
    plugins/wayland-shell-integration/libxdg-shell.so plugins/wayland-decoration-client/libbradient.so
said=$(grep -c 'Wayland without an X display: keys cannot be sent' "$work/tmp/home/.local/share/quillvane/quillvane.log" || true)
if [ "$said" = 1 ]; then
    check "the log says once that keys cannot be sent on Wayland without an X display"
else
    fail "the log says $said times that keys cannot be sent on Wayland without an X display"
fi
unused=$(cd "$work$portable" && find lib plugins -type f | while read -r file; do
    grep -qx "$root$portable/$file" "$work"/loaded-*.txt || echo "$file"
done)
echo "        carried but not loaded here: ${unused:-nothing}" | tr '\n' ' '
echo

echo "== Negative control: the build tree's plain folder in the same root"
if output=$(QT_QPA_PLATFORM=offscreen "$self" --in-root "$plain" ./quillvane --help 2>&1); then
    fail "the plain binary ran without Qt, so this root proves nothing: $output"
# The loader names the first library it misses: one of Qt's, or QtKeychain's (libqt6keychain), itself
# built on Qt and not part of a desktop either.
elif grep -Eq 'lib(Qt6|qt6keychain).*cannot open shared object file' <<<"$output"; then
    check "the plain binary fails as it should: $output"
else
    fail "the plain binary failed for another reason: $output"
fi

folder_size=$(du -sb "$work$portable" | cut -f1)
package_size=$(stat -c %s "$package")
echo "== Folder $((folder_size / 1024 / 1024)) MiB ($folder_size bytes), package $((package_size / 1024 / 1024)) MiB" \
    "($package_size bytes), $((SECONDS - started)) s in all"
if [ "$failures" -ne 0 ]; then
    echo "== $failures check(s) FAILED" >&2
    exit 1
fi
echo "== The plugin folder runs without Qt installed"
