#!/usr/bin/env bash
# Cross-builds the Qt the Windows plugin runs on: Debian's qtbase source (with Debian's patches)
# and Qt WebSockets, for x86_64-w64-mingw32 with the posix thread model, holding only what the
# plugin uses. Debian has no Qt for MinGW, but it serves Qt's own source, and its Qt 6.4.2 for
# Linux provides the host tools (moc, rcc, uic) the cross build runs.
#
# The result is installed into a cache folder named after the Qt version and a hash of
# everything that shapes the build (the options below, the toolchain file, the patches, the
# WebSockets archive); a finished folder is reused, a change of any of them builds a new one.
#
#   tools/windows/build-qt.sh                  builds when needed, then prints the Qt folder
#   tools/windows/build-qt.sh --print-prefix   prints the folder it would use, builds nothing
#
# From an empty cache it takes about 33 minutes of two cores (908 compile steps). The build folders keep fixed
# paths under the cache so ccache (with its own folder there) makes a rebuild a few minutes.
# Environment: QUILLVANE_CACHE (default ~/.cache/quillvane), QUILLVANE_THIRD_PARTY (the folder
# holding qtwebsockets-6.4.2-min.tar.xz), QUILLVANE_JOBS (default: the number of cores).
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
cache=${QUILLVANE_CACHE:-$HOME/.cache/quillvane}
jobs=${QUILLVANE_JOBS:-$(nproc)}

qt_version=6.4.2
# The Debian revision is pinned: the same revision gives the same patched source, and it
# matches the host tools of Debian 12's Qt.
debian_version=6.4.2+dfsg-10
websockets_name=qtwebsockets-6.4.2-min.tar.xz
websockets_sha256=3ce9d9812a5baaee328925e301355a293776a99461433a20cbad5572d01878c2

toolchain="$repo/cmake/toolchain-mingw.cmake"
patch_dir="$repo/tools/windows/qt-patches"

# Each option, and why it is there.
qtbase_options=(
    # Debian's Qt 6.4.2 runs the code generators during the build; the cross build has none.
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    # The plugin ships Qt as DLLs beside quillvane.exe (LGPL), optimised and without debug info.
    -DBUILD_SHARED_LIBS=ON
    -DCMAKE_BUILD_TYPE=Release
    # -Os throughout (Core and Gui would otherwise take -O3): the plugin spends its time waiting
    # for the network and the user, and on CI's two cores a smaller optimisation builds faster and
    # ships smaller DLLs.
    -DFEATURE_optimize_size=ON
    # Nothing of Qt's own examples, tests or benchmarks is needed to build against it.
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    # The modules the plugin links: Core, Gui, Widgets, Network (WebSockets builds on them).
    -DFEATURE_gui=ON
    -DFEATURE_widgets=ON
    -DFEATURE_network=ON
    # Modules and back ends the plugin never uses; each one off is build time and DLLs saved.
    -DFEATURE_sql=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_testlib=OFF
    -DFEATURE_xml=OFF
    # The window paints with the raster engine; without OpenGL and Vulkan there is no ANGLE or
    # Mesa to ship. FEATURE_opengl alone is overruled by the input's default, hence INPUT_opengl.
    -DFEATURE_opengl=OFF
    -DINPUT_opengl=no
    -DFEATURE_vulkan=OFF
    # TLS through Windows' own schannel: no OpenSSL to build or ship, and the system's
    # certificate store is the one Windows users manage.
    -DFEATURE_schannel=ON
    -DFEATURE_openssl=OFF
    -DINPUT_openssl=no
    # No MinGW builds of these libraries exist on this machine; Qt works without each of them
    # (ICU: Windows' own collation and locale data; zstd and brotli: only for compressed
    # resources and HTTP encodings the plugin does not need; glib: a Linux event loop).
    -DFEATURE_icu=OFF
    -DFEATURE_glib=OFF
    -DFEATURE_zstd=OFF
    -DFEATURE_brotli=OFF
    # The window shows PNG (built into QtGui) and the animated GIF; no other image format.
    -DFEATURE_gif=ON
    -DFEATURE_jpeg=OFF
    -DFEATURE_ico=OFF
    # The windows platform plugin's optional parts: Direct2D is a second paint engine the
    # plugin does not select; DirectWrite 3 leaves QWindowsDirectWriteFontDatabase undefined at
    # link time in this release; Debian's source drops 3rdparty/wintab that tablet events need.
    -DFEATURE_direct2d=OFF
    -DFEATURE_directwrite3=OFF
    -DFEATURE_tabletevent=OFF
    # Windows draws text with its own font engines (DirectWrite, GDI); FreeType would only serve
    # the optional fontengine=freetype.
    -DFEATURE_freetype=OFF
    # Third-party code Qt carries, built in, since MinGW has no system copies of it.
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_doubleconversion=OFF
)

find_third_party() {
    local dir
    for dir in ${QUILLVANE_THIRD_PARTY:+"$QUILLVANE_THIRD_PARTY"} "$repo/../shared/third-party" \
        "$repo/../../shared/third-party"; do
        if [ -f "$dir/$websockets_name" ]; then
            echo "$dir/$websockets_name"
            return
        fi
    done
    echo "$websockets_name not found: set QUILLVANE_THIRD_PARTY to the folder holding it" >&2
    exit 1
}

options_hash() {
    {
        echo "$qt_version $debian_version $websockets_sha256"
        printf '%s\n' "${qtbase_options[@]}"
        cat "$toolchain"
        if [ -d "$patch_dir" ]; then cat "$patch_dir"/*.patch 2>/dev/null || true; fi
    } | sha256sum | cut -c1-12
}

prefix="$cache/qt-$qt_version-mingw-$(options_hash)"
marker="$prefix/.quillvane-complete"

if [ "${1:-}" = --print-prefix ]; then
    echo "$prefix"
    exit 0
fi
if [ -f "$marker" ]; then
    echo "$prefix"
    exit 0
fi

# Debian's source package, fetched once into the cache's downloads folder.
download_qtbase() {
    QUILLVANE_CACHE="$cache" "$repo/tools/windows/debian-source.sh" qt6-base "$debian_version" >/dev/null
}

# Debian's patches in the order of its series file, then ours (each documented in its header).
unpack_qtbase() {
    local source=$1
    rm -rf "$source"
    mkdir -p "$(dirname "$source")"
    dpkg-source --skip-patches -x "$cache/downloads/qt6-base_${debian_version}.dsc" "$source" >/dev/null
    local line name level
    while read -r line; do
        line=${line%%#*}
        read -r name level <<<"$line" || true
        [ -n "$name" ] || continue
        patch -d "$source" "${level:--p1}" -s --forward --no-backup-if-mismatch \
            <"$source/debian/patches/$name"
    done <"$source/debian/patches/series"
    if [ -d "$patch_dir" ]; then
        for name in "$patch_dir"/*.patch; do
            [ -f "$name" ] || continue
            patch -d "$source" -p1 -s --forward --no-backup-if-mismatch <"$name"
        done
    fi
}

unpack_websockets() {
    local source=$1 archive
    archive=$(find_third_party)
    echo "$websockets_sha256  $archive" | sha256sum -c --quiet - ||
        { echo "$archive does not have the expected sha256" >&2; exit 1; }
    rm -rf "$source"
    mkdir -p "$source"
    tar -xJf "$archive" -C "$source" --strip-components=1
}

"$repo/tools/windows/install-deps.sh"
download_qtbase

work="$cache/qt-build"
mkdir -p "$work"
# A compiler launcher with its own cache: the sloppiness lets it reuse objects built with
# Qt's precompiled headers and from a freshly unpacked (so newer) source tree.
export CCACHE_DIR="$cache/ccache"
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-3G}
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

rm -rf "$prefix"
mkdir -p "$prefix/lib/cmake"
# Qt's installed toolchain file loads this one by its absolute path, so the copy lives in the
# Qt folder rather than in whichever clone built it.
cp "$toolchain" "$prefix/lib/cmake/quillvane-toolchain-mingw.cmake"

start=$(date +%s)
unpack_qtbase "$work/src/qtbase"
rm -rf "$work/qtbase"
cmake -S "$work/src/qtbase" -B "$work/qtbase" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/quillvane-toolchain-mingw.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${launcher[@]}" "${qtbase_options[@]}"
cmake --build "$work/qtbase" --parallel "$jobs"
cmake --install "$work/qtbase"
# The licences travel with the DLLs: Qt's own, and Debian's copyright file, which also covers
# the third-party code built in (zlib, pcre2, libpng, harfbuzz, double-conversion).
mkdir -p "$prefix/licenses/qtbase"
cp -r "$work/src/qtbase/LICENSES/." "$prefix/licenses/qtbase/"
cp "$work/src/qtbase/debian/copyright" "$prefix/licenses/qtbase/debian-copyright"
echo "qtbase built and installed in $(($(date +%s) - start)) s" >&2

unpack_websockets "$work/src/qtwebsockets"
rm -rf "$work/qtwebsockets"
"$prefix/bin/qt-cmake" -S "$work/src/qtwebsockets" -B "$work/qtwebsockets" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "${launcher[@]}"
cmake --build "$work/qtwebsockets" --parallel "$jobs"
cmake --install "$work/qtwebsockets"
mkdir -p "$prefix/licenses/qtwebsockets"
cp -r "$work/src/qtwebsockets/LICENSES/." "$prefix/licenses/qtwebsockets/"

printf '%s\n' "Qt $qt_version (Debian $debian_version) for x86_64-w64-mingw32" "${qtbase_options[@]}" >"$marker"
echo "Qt for MinGW built in $(($(date +%s) - start)) s" >&2
echo "$prefix"
