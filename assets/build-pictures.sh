#!/usr/bin/env bash
# Renders the mascot pictures from their vector sources into assets/generated/
# (1024 x 1024 RGBA, palette-reduced), where the UI imports them. A picture is
# rendered again only when its source is newer.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p generated
for svg in mascot/*.svg; do
  name=$(basename "$svg" .svg)
  png="generated/$name.png"
  [ -f "$png" ] && [ "$png" -nt "$svg" ] && continue
  rsvg-convert --width 1024 --height 1024 --keep-aspect-ratio "$svg" -o "generated/$name.full.png"
  # pngquant keeps the alpha channel; quality floor 0 so it never refuses a picture.
  pngquant --force --skip-if-larger --strip --quality 0-90 --speed 1 --output "$png" -- "generated/$name.full.png" \
    || cp "generated/$name.full.png" "$png"
  rm -f "generated/$name.full.png"
done
