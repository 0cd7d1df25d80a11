#!/usr/bin/env bash
# Builds the packages a user installs, each from a Release build with its binaries stripped, into
# dist/, each with its SHA-256 beside it (for `sha256sum -c`):
#   dist/quillvane-<version>-windows.streamDeckPlugin  the Stream Deck application on Windows:
#       quillvane.exe with its Qt, QtKeychain and MinGW runtime (tools/windows/build.sh: Qt and
#       QtKeychain for MinGW cached under ~/.cache/quillvane; build folder build-windows/)
#   dist/quillvane-<version>-linux.streamDeckPlugin    OpenDeck on Linux, native or Flatpak:
#       quillvane with its Qt (the release preset; build folder build-release/)
# The version is the manifest's (bundle/manifest.json Version); CMake gives it to the binary's
# --version, and this script checks the packaged manifest and binary against it.
#   tools/release.sh [windows] [linux]      (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(windows linux)
for target in "${targets[@]}"; do
    case "$target" in
        windows | linux) ;;
        *) echo "usage: tools/release.sh [windows] [linux]" >&2; exit 2 ;;
    esac
done

tools/install-deps.sh
uuid=io.quillvane.plugin
version=$(node -p "require('./bundle/manifest.json').Version")
dist=dist
mkdir -p "$dist"
if [ -n "$(git status --porcelain 2>/dev/null)" ]; then
    echo "Note: the working tree has uncommitted changes; the packages hold them." >&2
fi

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
fi

fail() {
    echo "release: $*" >&2
    exit 1
}

# The package's own manifest must carry the version, and the package must hold the binary.
check_package() {
    local package=$1 binary=$2
    local manifest
    manifest=$(unzip -p "$package" "$uuid.sdPlugin/manifest.json") || fail "$package has no manifest"
    [ "$(node -p 'JSON.parse(require("fs").readFileSync(0, "utf8")).Version' <<<"$manifest")" = "$version" ] ||
        fail "$package: its manifest is not version $version"
    unzip -Z1 "$package" | grep -qx "$uuid.sdPlugin/$binary" || fail "$package does not hold $binary"
}

release_type() {
    grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$1/CMakeCache.txt" || fail "$1 is not a Release build"
}

publish() {
    local package=$1 name=$2
    cp "$package" "$dist/$name"
    (cd "$dist" && sha256sum "$name" >"$name.sha256")
    echo "$dist/$name  $(du -h "$dist/$name" | cut -f1)  sha256 $(cut -d' ' -f1 "$dist/$name.sha256")"
}

windows() {
    # The folders are assembled afresh, so nothing of an earlier build is packed.
    rm -rf "build-windows/$uuid.sdPlugin" build-windows/windows "build-windows/$uuid.streamDeckPlugin"
    tools/windows/build.sh
    release_type build-windows
    local folder="build-windows/windows/$uuid.sdPlugin"
    if x86_64-w64-mingw32-objdump -h "$folder/quillvane.exe" | grep -q '\.debug_'; then
        fail "$folder/quillvane.exe is not stripped"
    fi
    # QStringLiteral keeps the version in UTF-16.
    node -e 'process.exit(require("fs").readFileSync(process.argv[1]).includes(Buffer.from(process.argv[2], "utf16le")) ? 0 : 1)' \
        "$folder/quillvane.exe" "$version" || fail "quillvane.exe does not carry version $version"
    check_package "build-windows/$uuid.streamDeckPlugin" quillvane.exe
    windows_line=$(publish "build-windows/$uuid.streamDeckPlugin" "quillvane-$version-windows.streamDeckPlugin")
}

linux() {
    rm -rf "build-release/$uuid.sdPlugin" build-release/self-contained "build-release/$uuid.streamDeckPlugin"
    cmake --preset release -DQUILLVANE_BUNDLE_QT=ON "${launcher[@]}"
    cmake --build build-release --target package-plugin --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
    release_type build-release
    local folder="build-release/self-contained/$uuid.sdPlugin"
    file "$folder/quillvane" | grep -q ', stripped' || fail "$folder/quillvane is not stripped"
    local reported
    reported=$(QT_QPA_PLATFORM=offscreen "$folder/quillvane" --version 2>/dev/null)
    [ "${reported##* }" = "$version" ] || fail "$folder/quillvane --version says '$reported', not $version"
    check_package "build-release/$uuid.streamDeckPlugin" quillvane
    unzip -Z1 "build-release/$uuid.streamDeckPlugin" | grep -q "^$uuid.sdPlugin/lib/libQt6Core" ||
        fail "the Linux package does not carry its Qt"
    linux_line=$(publish "build-release/$uuid.streamDeckPlugin" "quillvane-$version-linux.streamDeckPlugin")
}

windows_line=""
linux_line=""
for target in "${targets[@]}"; do
    "$target"
done

echo
echo "Quillvane $version, Release, stripped:"
[ -z "$windows_line" ] || echo "  $windows_line   (Stream Deck application on Windows)"
[ -z "$linux_line" ] || echo "  $linux_line   (OpenDeck on Linux)"
