#!/usr/bin/env bash
# Renders the application icons in icons/ from the vector sources: the small
# size from the simplified page icon (it stays legible at 32 px), the larger
# ones from the detailed badge. The results are committed; run this after
# changing public/favicon.svg or assets/app-icon.svg.
set -euo pipefail
cd "$(dirname "$0")/.."
out=icons
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
render() { rsvg-convert --width "$2" --height "$2" "$1" -o "$tmp/$3"; pngquant --force --strip --quality 0-95 --speed 1 --output "$out/$3" -- "$tmp/$3"; }
render public/favicon.svg 32 32x32.png
render assets/app-icon.svg 128 128x128.png
render assets/app-icon.svg 256 128x128@2x.png
render assets/app-icon.svg 512 icon.png
# Windows-style and Apple-style containers, made from full-colour renders.
rsvg-convert --width 16 --height 16 public/favicon.svg -o "$tmp/16.png"
rsvg-convert --width 32 --height 32 public/favicon.svg -o "$tmp/32.png"
rsvg-convert --width 48 --height 48 assets/app-icon.svg -o "$tmp/48.png"
rsvg-convert --width 256 --height 256 assets/app-icon.svg -o "$tmp/256.png"
rsvg-convert --width 128 --height 128 assets/app-icon.svg -o "$tmp/128.png"
rsvg-convert --width 512 --height 512 assets/app-icon.svg -o "$tmp/512.png"
convert "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" "$tmp/256.png" "$out/icon.ico"
png2icns "$out/icon.icns" "$tmp/16.png" "$tmp/32.png" "$tmp/128.png" "$tmp/256.png" "$tmp/512.png" >/dev/null
