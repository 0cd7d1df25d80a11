#!/usr/bin/env bash
# Compiles the Windows-only sources with Debian's MinGW-w64, so a Linux build still notices when
# they stop compiling: every *_win.cpp of the tree (syntax and types only, warnings are errors)
# and the icon resource script. There is no Qt for MinGW in Debian: a Windows file that includes
# a Qt header needs a stand-in with forward declarations under tests/windows/qt/.
#   tools/check-windows.sh <warning flags...>     (the CTest test windows_sources passes the project's)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -eq 0 ]; then
    echo "usage: $0 <warning flags...>  (the project's, as cmake/Warnings.cmake sets them)" >&2
    exit 2
fi

# The posix thread model is the one Qt's MinGW builds use (std::thread, std::mutex).
cxx=x86_64-w64-mingw32-g++-posix
windres=x86_64-w64-mingw32-windres
for tool in "$cxx" "$windres"; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: run tools/install-deps.sh (g++-mingw-w64-x86-64-posix, binutils-mingw-w64-x86-64)" >&2
        exit 1
    fi
done

# Qt defines UNICODE for every Windows target, so the W functions are the default ones there too.
# -Wmissing-declarations: a definition that drifted from its header would otherwise show only as
# a link error on Windows.
flags=(-std=c++17 -fsyntax-only -Werror "$@" -Wmissing-declarations -DUNICODE -D_UNICODE -I.)
[ -d tests/windows/qt ] && flags+=(-Itests/windows/qt)

mapfile -t sources < <(find app api plugin streamdeck window resources tools tests bench \
    -name node_modules -prune -o -name '*_win.cpp' -print 2>/dev/null | sort)
if [ ${#sources[@]} -eq 0 ]; then
    echo "no *_win.cpp found: this check would prove nothing" >&2
    exit 1
fi

failed=0
for source in "${sources[@]}"; do
    if "$cxx" "${flags[@]}" "$source"; then
        echo "ok      $source"
    else
        echo "FAILED  $source" >&2
        failed=1
    fi
done

# windres runs the C preprocessor over the script and embeds the icon, so a broken include or a
# damaged .ico shows here; its output is thrown away.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for rc in resources/*.rc; do
    if "$windres" -I "$(dirname "$rc")" -O coff -o "$scratch/resource.o" "$rc"; then
        echo "ok      $rc"
    else
        echo "FAILED  $rc" >&2
        failed=1
    fi
done
exit $failed
