#!/usr/bin/env bash
# Installs the Debian packages the Windows build and its run under Wine need, beside those of
# tools/install-deps.sh. Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
    # The cross compiler (posix threads, as Qt's MinGW builds use) and its binutils (windres,
    # objdump, strip).
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    # tools/windows/build-qt.sh and build-qtkeychain.sh: Debian's Qt as the host tools, and
    # dpkg-source for Debian's source of Qt and of QtKeychain.
    cmake ninja-build ccache dpkg-dev xz-utils perl patch qt6-base-dev qt6-base-dev-tools
    # The translations: the host's lupdate and lrelease (Qt finds them through QT_HOST_PATH) and
    # Qt's own translations, compiled into quillvane.exe as into the Linux binary.
    qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
    # The header-only diff library of the changes view, read by the cross compiler too.
    libdtl-dev
    # The Windows plugin run on a private X server. Debian 12's command is wine; wine64 holds
    # the 64-bit loader.
    wine wine64 xvfb xauth x11-apps x11-utils imagemagick fonts-dejavu-core unzip
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
