#!/usr/bin/env bash
# The Debian package as a player gets it: built with CPack, its files listed, unpacked into a
# temporary root (nothing is installed on the machine) and its game started from there with
# --mine, a new HOME and no game in the working folder, under Xvfb: the title shows, and song
# select lists the demo songs. Then the menu entry and the AppStream data are validated, and
# lintian reads the package: no error (its warnings are printed).
#
#   check_package.sh <build folder>
#
# Each check prints "ok - name" or "not ok - name: reason"; the last line counts them.
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../lib/report.sh"
source "$HERE/../lib/display.sh"
source "$HERE/../lib/game.sh"

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 <build folder>" >&2
  exit 2
fi
BUILD=$(realpath "$1")
open_work package

# ---- the package --------------------------------------------------------------------------------

if ! (cd "$BUILD" && cpack -G DEB -B "$WORK/package") >"$WORK/cpack.log" 2>&1; then
  not_ok "make the package with CPack" "$(tail -n 5 "$WORK/cpack.log")"
  finish
fi
DEB=$(ls "$WORK"/package/korundel_*.deb 2>/dev/null | head -n 1)
if [ -z "$DEB" ]; then
  not_ok "make the package with CPack" "no korundel_*.deb in $(ls "$WORK/package")"
  finish
fi
ok "make the package with CPack: $(basename "$DEB")"

listing=$(dpkg-deb -c "$DEB" | awk '{ print $6 ($7 == "->" ? " -> " $8 : "") }')
missing=""
for want in ./usr/games/korundel ./usr/games/korundel-chart \
  ./usr/share/games/korundel/txt/circuit.txt ./usr/share/games/korundel/music/circuit.mp3 \
  ./usr/share/games/korundel/img/big/title2.png ./usr/share/games/korundel/sound/metronome.mp3 \
  "./usr/share/games/korundel/wlcmaru20044u.ttf -> ../../fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf" \
  ./usr/share/applications/org.korundel.korundel.desktop \
  ./usr/share/metainfo/org.korundel.korundel.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/org.korundel.korundel.svg \
  ./usr/share/icons/hicolor/48x48/apps/org.korundel.korundel.png \
  ./usr/share/icons/hicolor/64x64/apps/org.korundel.korundel.png \
  ./usr/share/icons/hicolor/128x128/apps/org.korundel.korundel.png \
  ./usr/share/icons/hicolor/256x256/apps/org.korundel.korundel.png \
  ./usr/share/man/man6/korundel.6.gz ./usr/share/man/man1/korundel-chart.1.gz \
  ./usr/share/doc/korundel/copyright ./usr/share/doc/korundel/changelog.gz; do
  grep -qxF -- "$want" <<<"$listing" || missing+=" $want"
done
if [ -n "$missing" ]; then not_ok "the package holds the game's files" "missing:$missing"; else
  ok "the package holds the game's files"; fi

section=$(dpkg-deb -f "$DEB" Section)
depends=$(dpkg-deb -f "$DEB" Depends)
if [ "$section" != games ]; then not_ok "section and dependencies" "section '$section'"
elif ! grep -q 'fonts-motoya-l-maruberi' <<<"$depends" || ! grep -q 'libsdl2-2.0-0' <<<"$depends"; then
  not_ok "section and dependencies" "Depends: $depends"
else ok "section games; Depends: $depends"; fi

# make install's way, staged: PREFIX /usr/local under DESTDIR.
STAGE="$WORK/stage"
if ! DESTDIR="$STAGE" cmake --install "$BUILD" --prefix /usr/local >"$WORK/install.log" 2>&1; then
  not_ok "install under DESTDIR with PREFIX /usr/local" "$(tail -n 3 "$WORK/install.log")"
elif [ ! -x "$STAGE/usr/local/games/korundel" ] || [ ! -f "$STAGE/usr/local/share/games/korundel/txt/circuit.txt" ] ||
  [ "$(readlink "$STAGE/usr/local/share/games/korundel/wlcmaru20044u.ttf")" != \
    ../../../../share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf ]; then
  not_ok "install under DESTDIR with PREFIX /usr/local" "$(cd "$STAGE" && find . -maxdepth 5 | head -n 20 | tr '\n' ' ')"
else
  ok "install under DESTDIR with PREFIX /usr/local"
fi

# ---- the unpacked game --------------------------------------------------------------------------

ROOT="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT"
# The package's dependencies are the machine's: its font link, relative as Debian wants it, finds
# fonts-motoya-l-maruberi's file through the root's share/fonts.
ln -s /usr/share/fonts "$ROOT/usr/share/fonts"
SHIM="$WORK/play_log.so"
build_shim "$HERE/../window/play_log.c" "$SHIM" "$WORK/shim.log" ||
  { not_ok "build the text log shim" "$(head -n 3 "$WORK/shim.log")"; finish; }
PRELOAD=$(preload_with_shim "$ROOT/usr/games/korundel" "$SHIM")
SLOW=$(slowness "$ROOT/usr/games/korundel")

start_test_display 370 400
mkdir -p "$WORK/home" "$WORK/elsewhere"
: >"$WORK/texts.log"
(cd "$WORK/elsewhere" && exec env -u XDG_DATA_HOME HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" \
  KORUNDEL_TEXT_LOG="$WORK/texts.log" LD_PRELOAD="$PRELOAD" "$ROOT/usr/games/korundel" --mine) \
  >"$WORK/game.log" 2>&1 &
GAME_PID=$!
mine="$WORK/home/.local/share/korundel"
if wait_for_window && focus "$GAME_WIN"; then
  sleep "$SLOW"
  x import -window "$GAME_WIN" "$WORK/title.png"
  colours=$(convert "$WORK/title.png" -format '%k' info: 2>/dev/null)
  charts=$(ls "$mine/txt" 2>/dev/null | wc -l)
  if [ "${colours:-0}" -lt 1000 ]; then
    not_ok "the unpacked game shows its title" "the window has ${colours:-no} colours"
  elif [ "$charts" -ne 4 ] || [ ! -L "$mine/img" ] || [ ! -e "$mine/img/big/title2.png" ]; then
    not_ok "the unpacked game shows its title" "the song folder holds $charts charts: $(ls -l "$mine" 2>&1 | tr '\n' ' ')"
  else
    ok "the unpacked game, started with --mine, made $mine and shows its title ($colours colours)"
  fi
  x xdotool key --window "$GAME_WIN" Return
  for ((i = 0; i < 50 * SLOW; i++)); do
    grep -q 'Circuit Drive' "$WORK/texts.log" && break
    sleep 0.1
  done
  if grep -q 'Circuit Drive' "$WORK/texts.log"; then ok "song select lists the demo songs"
  else not_ok "song select lists the demo songs" "no 'Circuit Drive' drawn: $(cut -d' ' -f5- "$WORK/texts.log" | sort -u | head -n 5 | tr '\n' '|')"; fi
else
  not_ok "the unpacked game shows its title" "$REASON: $(grep -v '^ALSA' "$WORK/game.log" | tail -n 3)"
fi
stop_game

# ---- the menu entry, the AppStream data, lintian ------------------------------------------------

out=$(desktop-file-validate "$ROOT/usr/share/applications/org.korundel.korundel.desktop" 2>&1)
if [ $? -ne 0 ] || [ -n "$out" ]; then not_ok "desktop-file-validate" "$out"; else ok "desktop-file-validate"; fi

out=$(appstreamcli validate --no-net "$ROOT/usr/share/metainfo/org.korundel.korundel.metainfo.xml" 2>&1)
if [ $? -ne 0 ] || grep -qE '^[EW]:' <<<"$out"; then not_ok "appstreamcli validate --no-net" "$out"
else ok "appstreamcli validate --no-net"; fi

# The game's own files are the GPL's, version 3 or later, said alike in every place that says it.
copyright="$ROOT/usr/share/doc/korundel/copyright"
licence=$(sed -n 's:.*<project_license>\(.*\)</project_license>.*:\1:p' \
  "$ROOT/usr/share/metainfo/org.korundel.korundel.metainfo.xml")
if [ "$licence" != GPL-3.0-or-later ]; then not_ok "the licence" "AppStream project_license '$licence'"
elif [ "$(awk '/^Files: \*$/ { f = 1 } f && /^License:/ { print $2; exit }' "$copyright")" != GPL-3.0-or-later ] ||
  ! grep -q '^ /usr/share/common-licenses/GPL-3\.$' "$copyright"; then
  not_ok "the licence" "copyright: $(grep '^License:' "$copyright" | tr '\n' ' ')"
elif ! cmp -s "$HERE/../../LICENSE" /usr/share/common-licenses/GPL-3; then
  not_ok "the licence" "LICENSE is not the GNU GPL version 3"
else ok "the licence: GPL-3.0-or-later in the copyright file, AppStream and LICENSE"; fi

out=$(lintian --no-tag-display-limit "$DEB" 2>&1)
errors=$(grep '^E:' <<<"$out")
if [ -n "$errors" ]; then not_ok "lintian: no error" "$errors"; else ok "lintian: no error"; fi
grep -E '^[WI]:' <<<"$out" | sed 's/^/#   /'

finish
