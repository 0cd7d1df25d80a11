#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need. Safe to run again:
# it only calls apt-get when something is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config clang-format ccache
    # The fuzz targets (tools/fuzz.sh) are built with clang; its libFuzzer and sanitizer
    # runtimes are in libclang-rt-14-dev.
    clang-14 libclang-rt-14-dev
    qt6-base-dev qt6-websockets-dev
    # lupdate and lrelease with their CMake package (qt_add_translations), and Qt's own
    # translations, compiled into the program beside ours.
    qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
    # The window's changes view compares words with dtl, a header-only diff template library.
    libdtl-dev
    # The secrets go to the system keychain through QtKeychain; tst_keychain runs the real binary
    # against gnome-keyring's Secret Service on a D-Bus session bus of its own.
    qtkeychain-qt6-dev gnome-keyring dbus-daemon
    libx11-dev libxtst-dev libxcb1-dev
    # The test clipboard manager hears of each new clipboard owner through XFixes.
    libxfixes-dev
    xvfb xauth xdotool x11-utils x11-apps
    # A clipboard manager nobody here wrote, watching the clipboard in tst_pastetext_copyq.
    copyq
    openssl imagemagick librsvg2-bin
    # The window's texts carry emoji (sparkles, a sad face) that DejaVu lacks.
    fonts-noto-color-emoji
    # The window and the settings pages are looked at in Japanese and Chinese too.
    fonts-noto-cjk
    # The settings pages are tested in a real browser; the package is a zip.
    chromium unzip
    # Prompt keys are tried over real applications: two editors (GTK and Qt), the browser's
    # textarea and a terminal.
    mousepad featherpad xterm
    # A password manager beside the clipboard manager: its password must stay out of the history.
    keepassxc
    # The self-contained Linux plugin folder also carries Qt's Wayland platform; mmdebstrap builds
    # the Debian root without Qt that tools/check-portable.sh runs that folder in, on Xvfb and on
    # a headless weston.
    qt6-wayland mmdebstrap weston
)

# The plugin folder's checks run Elgato's CLI and the page tests on node; machines of this
# kind ship node 20, so Debian's is only a fallback.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

# The build fetches python3-qdarkstyle's file with 'apt-get download' (the package itself
# would pull in PyQt5), which needs apt's package lists to know it.
if ((${#missing[@]})) || ! apt-cache show python3-qdarkstyle >/dev/null 2>&1; then
    $SUDO apt-get update -qq
fi

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
