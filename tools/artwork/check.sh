#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the generated pictures: sizes, RGBA PNGs, and the busy animation's GIF structure
# (30 frames, delays 3/4/3, background disposal, transparent index 0, endless loop, one
# 256-colour global palette). Run by generate.sh; needs ImageMagick's identify.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
identify=/usr/bin/identify
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

expect_png() {
    local file="$root/$1" size=$2
    [ -f "$file" ] || { fail "$1 is missing"; return; }
    local got
    got=$("$identify" -format '%m %wx%h %[channels] %z' "$file")
    [ "$got" = "PNG ${size}x${size} srgba 8" ] || fail "$1: expected PNG ${size}x${size} srgba 8, got $got"
    # Colour type 6 (RGBA) is byte 25 of the file.
    [ "$(od -An -j25 -N1 -tu1 "$file" | tr -d ' ')" = 6 ] || fail "$1 is not stored as 8-bit RGBA"
}

expect_png resources/quillvane-logo.png 72
expect_png resources/clipboard.png 20
expect_png resources/app-icon.png 512
expect_png bundle/images/pluginIcon.png 256
expect_png bundle/images/pluginIcon@2x.png 512
expect_png bundle/images/categoryIcon.png 28
expect_png bundle/images/categoryIcon@2x.png 56
expect_png bundle/images/actions/freePrompt.png 20
expect_png bundle/images/actions/freePrompt@2x.png 40
expect_png bundle/images/actions/prompt.png 20
expect_png bundle/images/actions/prompt@2x.png 40
expect_png bundle/images/keys/freePrompt.png 72
expect_png bundle/images/keys/freePrompt@2x.png 144
expect_png bundle/images/keys/prompt.png 72
expect_png bundle/images/keys/prompt@2x.png 144

# The icon: one entry of 256 x 256 (stored as 0, 0), whose image data starts with PNG's signature.
ico="$root/resources/quillvane.ico"
ico_bytes=$(od -An -v -N22 -tx1 "$ico" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
[[ "$ico_bytes" == "00 00 01 00 01 00 00 00 00 00 01 00 20 00 "* ]] || fail "quillvane.ico header: $ico_bytes"
offset=$(od -An -j18 -N4 -tu4 "$ico" | tr -d ' ')
[ "$(od -An -j"$offset" -N4 -tx1 "$ico" | tr -d ' ')" = 89504e47 ] || fail "quillvane.ico entry is not a PNG"
# PNG's IHDR holds the width and height big-endian 16 bytes into the image: 512 x 512.
[ "$(od -An -j$((offset + 16)) -N8 -tx1 "$ico" | tr -d ' ')" = 0000020000000200 ] \
    || fail "quillvane.ico image is not 512 x 512"

gif="$root/resources/loader.gif"
[ "$("$identify" "$gif" | wc -l)" = 30 ] || fail "loader.gif does not have 30 frames"
delays=$("$identify" -format '%T ' "$gif")
[ "$delays" = "$(printf '3 4 3 %.0s' {1..10})" ] || fail "loader.gif delays: $delays"
verbose=$("$identify" -verbose "$gif")
[ "$(grep -c 'Dispose: Background' <<<"$verbose")" = 30 ] || fail "loader.gif frames are not disposed to the background"
[ "$(grep -c 'Iterations: 0' <<<"$verbose")" = 30 ] || fail "loader.gif does not loop forever"
[ "$(grep -c 'Geometry: 200x200+0+0' <<<"$verbose")" = 30 ] || fail "loader.gif frames are not 200x200"

# Byte level: GIF89a, 200 x 200, a global table of 256 colours (packed byte F7), and per
# frame a graphic control block (21 F9 04) with disposal 2 and transparency (packed 09),
# transparent index 0, and an image descriptor without a local table.
head_bytes=$(od -An -N11 -tx1 "$gif" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
[ "$head_bytes" = "47 49 46 38 39 61 c8 00 c8 00 f7" ] || fail "loader.gif header: $head_bytes"
hex=$(od -An -v -tx1 "$gif" | tr -s ' \n' ' ')
controls=$(grep -o ' 21 f9 04 09 0[34] 00 00 00' <<<"$hex" | wc -l)
[ "$controls" = 30 ] || fail "loader.gif: only $controls of 30 frames have the expected control block"
descriptors=$(grep -o ' 2c 00 00 00 00 c8 00 c8 00 00' <<<"$hex" | wc -l)
[ "$descriptors" = 30 ] || fail "loader.gif: only $descriptors of 30 frames are full-size without a local palette"
grep -q ' 21 ff 0b 4e 45 54 53 43 41 50 45 32 2e 30 03 01 00 00 00' <<<"$hex" || fail "loader.gif: no endless NETSCAPE2.0 loop"

if ((failures)); then
    echo "$failures artwork check(s) failed" >&2
    exit 1
fi
echo "Artwork checks passed"
