#!/usr/bin/env bash
# Builds the Windows plugin package here: Qt for MinGW (tools/windows/build-qt.sh) and QtKeychain
# against it (tools/windows/build-qtkeychain.sh), both cached, then quillvane.exe with the
# windows preset and, with package-plugin, the .streamDeckPlugin that carries its Qt and
# QtKeychain (build-windows/io.quillvane.plugin.streamDeckPlugin).
#   tools/windows/build.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/windows/install-deps.sh
QUILLVANE_QT_MINGW=$(tools/windows/build-qt.sh | tail -n 1)
export QUILLVANE_QT_MINGW
echo "Qt for MinGW: $QUILLVANE_QT_MINGW"
QUILLVANE_QTKEYCHAIN_MINGW=$(tools/windows/build-qtkeychain.sh | tail -n 1)
export QUILLVANE_QTKEYCHAIN_MINGW
echo "QtKeychain for MinGW: $QUILLVANE_QTKEYCHAIN_MINGW"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# A build folder configured against another Qt folder (other options) starts afresh.
if [ -f build-windows/CMakeCache.txt ] && ! grep -q "$QUILLVANE_QT_MINGW" build-windows/CMakeCache.txt; then
    rm -rf build-windows
fi
cmake --preset windows "${launcher[@]}"
cmake --build build-windows --target package-plugin quillvane-testpad quillvane-credential
ls -l build-windows/io.quillvane.plugin.streamDeckPlugin
