#!/usr/bin/env bash
# Cross-builds QtKeychain for x86_64-w64-mingw32 against the Qt of tools/windows/build-qt.sh,
# from Debian's qtkeychain source (the one Debian's qtkeychain-qt6 for Linux is built from), so
# the Windows plugin keeps its secrets in the Credential Manager.
#
# The result is installed into a cache folder named after the version and a hash of what
# shapes the build (the Debian revision, the options below, the Qt folder, which is itself named
# after a hash of Qt's options); a finished folder is reused.
#
#   tools/windows/build-qtkeychain.sh                  builds when needed, then prints the folder
#   tools/windows/build-qtkeychain.sh --print-prefix   prints the folder it would use, builds nothing
#
# Environment: QUILLVANE_CACHE (default ~/.cache/quillvane), QUILLVANE_JOBS (default: the
# number of cores).
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
cache=${QUILLVANE_CACHE:-$HOME/.cache/quillvane}
jobs=${QUILLVANE_JOBS:-$(nproc)}

version=0.13.2
debian_version=0.13.2-5

options=(
    -DBUILD_WITH_QT6=ON
    # A DLL beside Qt's, optimised and without debug info, as the rest of the package.
    -DBUILD_SHARED_LIBS=ON
    -DCMAKE_BUILD_TYPE=Release
    # The Credential Manager (CredWriteW, CredReadW). Off, QtKeychain would keep DPAPI-encrypted
    # values in the registry through QSettings instead.
    -DUSE_CREDENTIAL_STORE=ON
    # The plugin words every keychain failure itself; QtKeychain's own text shows only as a
    # detail, and its translations would be files to ship and load.
    -DBUILD_TRANSLATIONS=OFF
    -DBUILD_TEST_APPLICATION=OFF
)

if [ "${1:-}" = --print-prefix ]; then
    qt=$("$repo/tools/windows/build-qt.sh" --print-prefix)
else
    "$repo/tools/windows/install-deps.sh"
    qt=$("$repo/tools/windows/build-qt.sh" | tail -n 1)
fi

options_hash() {
    {
        echo "$debian_version"
        printf '%s\n' "${options[@]}"
        echo "$qt"
    } | sha256sum | cut -c1-12
}

prefix="$cache/qtkeychain-$version-mingw-$(options_hash)"
marker="$prefix/.quillvane-complete"

if [ "${1:-}" = --print-prefix ] || [ -f "$marker" ]; then
    echo "$prefix"
    exit 0
fi

dsc=$(QUILLVANE_CACHE="$cache" "$repo/tools/windows/debian-source.sh" qtkeychain "$debian_version")

start=$(date +%s)
work="$cache/qtkeychain-build"
rm -rf "$work" "$prefix"
mkdir -p "$work"
# Debian's patches, if a revision has any, come with the unpacking (format 3.0 (quilt)).
dpkg-source -x "$dsc" "$work/src" >/dev/null
"$qt/bin/qt-cmake" -S "$work/src" -B "$work/build" -G Ninja -Wno-dev \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}"
cmake --build "$work/build" --parallel "$jobs"
cmake --install "$work/build"
# The licence travels with the DLL: upstream's and Debian's copyright file.
mkdir -p "$prefix/licenses/qtkeychain"
cp "$work/src/COPYING" "$prefix/licenses/qtkeychain/COPYING"
cp "$work/src/debian/copyright" "$prefix/licenses/qtkeychain/debian-copyright"

printf '%s\n' "QtKeychain $version (Debian $debian_version) for x86_64-w64-mingw32 against $qt" "${options[@]}" >"$marker"
echo "QtKeychain for MinGW built in $(($(date +%s) - start)) s" >&2
echo "$prefix"
