#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Rebuilds every picture of the program and of the Stream Deck bundle from the SVG sources
# in this folder. The results are committed, so a plain build never runs this.
#
# Usage: tools/artwork/generate.sh
# Needs: rsvg-convert (librsvg2-bin) and ImageMagick 6 (imagemagick), both from Debian.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
resources="$root/resources"
images="$root/bundle/images"

# A "convert" earlier on PATH may be something else entirely.
convert=/usr/bin/convert
rsvg=$(command -v rsvg-convert || true)
[ -x "$convert" ] || { echo "ImageMagick is missing: apt-get install imagemagick" >&2; exit 1; }
[ -n "$rsvg" ] || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# svg size output: a square RGBA PNG without metadata, so unchanged art gives unchanged bytes.
render() {
    "$rsvg" --width "$2" --height "$2" --format png "$here/$1" --output "$work/render.png"
    "$convert" "$work/render.png" -strip -define png:color-type=6 -define png:bit-depth=8 "PNG32:$3"
}

mkdir -p "$images/actions" "$images/keys"

render robot.svg 72 "$resources/quillvane-logo.png"
render clipboard.svg 20 "$resources/clipboard.png"
render robot.svg 512 "$resources/app-icon.png"

render robot.svg 256 "$images/pluginIcon.png"
render robot.svg 512 "$images/pluginIcon@2x.png"
render category.svg 28 "$images/categoryIcon.png"
render category.svg 56 "$images/categoryIcon@2x.png"
render action-free-prompt.svg 20 "$images/actions/freePrompt.png"
render action-free-prompt.svg 40 "$images/actions/freePrompt@2x.png"
render action-prompt.svg 20 "$images/actions/prompt.png"
render action-prompt.svg 40 "$images/actions/prompt@2x.png"
render key-free-prompt.svg 72 "$images/keys/freePrompt.png"
render key-free-prompt.svg 144 "$images/keys/freePrompt@2x.png"
render key-prompt.svg 72 "$images/keys/prompt.png"
render key-prompt.svg 144 "$images/keys/prompt@2x.png"

# Windows program icon: one entry declared as 256 x 256, 32-bit (written as 0, 0), whose image
# is the 512 x 512 PNG of the robot; Windows scales PNG entries itself. ImageMagick cannot
# declare a size other than the image's, so the 22-byte header is written here.
le32() {
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) \
        $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"
}
{
    printf '\x00\x00\x01\x00\x01\x00\x00\x00\x00\x00\x01\x00\x20\x00'
    le32 "$(stat -c %s "$resources/app-icon.png")"
    le32 22
    cat "$resources/app-icon.png"
} > "$resources/quillvane.ico"

# Busy animation: 30 frames of the arcs turning 6 degrees each (the pair looks the same after
# half a turn, so the cycle is seamless). GIF has no partial transparency: the anti-aliased
# edges are blended with the window's background #19232D and the rest becomes transparent.
frames=()
for i in $(seq 0 29); do
    frame="$work/frame$(printf %02d "$i").png"
    sed "s/ANGLE/$((i * 6))/" "$here/loader.svg" > "$work/frame.svg"
    "$rsvg" --width 200 --height 200 --format png "$work/frame.svg" --output "$work/frame-rgba.png"
    # Written without colour chunks: a gAMA chunk would reappear in the GIF as a private
    # ImageMagick extension on every frame.
    "$convert" "$work/frame-rgba.png" \
        \( +clone -alpha extract -threshold 40% \) \
        \( -clone 0 -background '#19232D' -alpha remove \) \
        -delete 0 +swap -alpha off -compose CopyOpacity -composite \
        -define png:exclude-chunks=gAMA,cHRM,sRGB,bKGD,tIME,date "$frame"
    # Delays of 3, 4, 3 hundredths: ten such groups make one cycle of exactly a second.
    case $((i % 3)) in 1) delay=4 ;; *) delay=3 ;; esac
    frames+=(-delay "$delay" "$frame")
done

# One shared 256-colour palette: a ramp from the background to white plus the transparent
# entry. That entry is slightly opaque only so that ImageMagick's colour tree sorts it first
# and the transparent index of every frame is 0.
"$convert" -size 1x255 gradient:'#19232D-#FFFFFF' -rotate 90 \
    \( -size 1x1 xc:'rgba(0,0,0,0.93)' \) +swap +append -depth 8 "$work/palette.png"
"$convert" -dispose Background "${frames[@]}" -loop 0 +dither -remap "$work/palette.png" \
    -strip "$resources/loader.gif"

"$here/check.sh"
