#!/bin/sh
# Draws every picture of the game: writes the SVG sources (tools/pictures/svg)
# with make_svgs.py, then renders each one with rsvg-convert into game/img.
#
#   tools/pictures/make_pictures.sh          (from anywhere)
#
# Needs python3, rsvg-convert (Debian: librsvg2-bin) and the fonts
# "MotoyaLMaru" (fonts-motoya-l-maruberi) and "DejaVu Sans" (fonts-dejavu-core).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
svg="$here/svg"
img="$repo/game/img"

command -v rsvg-convert >/dev/null 2>&1 || {
  echo "make_pictures.sh: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
  exit 1
}
for family in MotoyaLMaru "DejaVu Sans"; do
  if command -v fc-list >/dev/null 2>&1 && [ -z "$(fc-list "$family" family)" ]; then
    echo "make_pictures.sh: font \"$family\" is not installed" >&2
    exit 1
  fi
done

python3 "$here/make_svgs.py" "$svg"

for dir in big little; do
  mkdir -p "$img/$dir"
  for src in "$svg/$dir"/*.svg; do
    name=$(basename "$src" .svg)
    rsvg-convert --format=png --output="$img/$dir/$name.png" "$src"
    # rsvg-convert writes pictures without transparency as RGB; keep all RGBA
    python3 "$here/png_rgba.py" "$img/$dir/$name.png"
    echo "$dir/$name.png"
  done
done

# The desktop icon: the SVG as the scalable icon, and PNGs at the sizes menus ask for.
icons="$repo/packaging/icons"
mkdir -p "$icons"
cp "$svg/icon/korundel.svg" "$icons/korundel.svg"
for px in 48 64 128 256; do
  rsvg-convert --format=png --width="$px" --height="$px" --output="$icons/korundel-$px.png" \
    "$svg/icon/korundel.svg"
  python3 "$here/png_rgba.py" "$icons/korundel-$px.png"
  echo "icons/korundel-$px.png"
done
